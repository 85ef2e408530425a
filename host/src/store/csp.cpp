#include "store/csp.hpp"

#include <algorithm>
#include <charconv>

namespace nuvo::store {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Replaces each occurrence of `placeholder` with a new decimal nonce; returns the nonces.
std::vector<std::uint64_t> replace_placeholders(std::string& doc, std::string_view placeholder,
                                                NonceSource next_nonce) {
  std::vector<std::uint64_t> nonces;
  std::size_t pos = doc.find(placeholder);
  if (pos == std::string::npos) return nonces;
  std::string out;
  out.reserve(doc.size());
  std::size_t from = 0;
  for (; pos != std::string::npos; pos = doc.find(placeholder, from)) {
    out.append(doc, from, pos - from);
    std::uint64_t n = next_nonce();
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
    nonces.push_back(n);
    from = pos + placeholder.size();
  }
  out.append(doc, from, std::string::npos);
  doc.swap(out);
  return nonces;
}

void append_nonce(std::string& out, std::uint64_t n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out += " 'nonce-";
  out.append(digits, end);
  out += '\'';
}

// Writes one directive, with 'self' guaranteed and the extra sources after its own.
void append_directive(std::string& out, std::string_view name, const std::vector<std::string>* own,
                      const std::vector<std::uint64_t>& nonces,
                      std::span<const std::string_view> hashes_a,
                      std::span<const std::string_view> hashes_b) {
  if (!out.empty()) out += "; ";
  out += name;
  if (!own || std::find(own->begin(), own->end(), "'self'") == own->end()) out += " 'self'";
  if (own)
    for (const auto& s : *own) (out += ' ') += s;
  for (std::uint64_t n : nonces) append_nonce(out, n);
  for (auto h : hashes_a) (out += ' ') += h;
  for (auto h : hashes_b) (out += ' ') += h;
}

}  // namespace

Policy parse_policy(std::string_view header) {
  Policy policy;
  while (!header.empty()) {
    std::size_t semi = header.find(';');
    std::string_view part = trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    if (part.empty()) continue;
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && is_space(part[i])) ++i;
      std::size_t start = i;
      while (i < part.size() && !is_space(part[i])) ++i;
      if (i > start) {
        std::string_view token = part.substr(start, i - start);
        if (d.name.empty()) d.name = std::string(token);
        else d.sources.emplace_back(token);
      }
    }
    // A repeated directive is ignored by browsers; keep the first, as they do.
    if (std::none_of(policy.begin(), policy.end(), [&](const Directive& x) { return x.name == d.name; }))
      policy.push_back(std::move(d));
  }
  return policy;
}

std::string serialize_policy(const Policy& policy) {
  std::string out;
  for (const auto& d : policy) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

std::string apply_document_policy(std::string& document, const Policy& configured,
                                  std::span<const std::string_view> global_script_hashes,
                                  std::span<const std::string_view> document_script_hashes,
                                  NonceSource next_nonce) {
  // Serialized straight from the configured directives: this runs on every navigation, so
  // it avoids copying the policy.
  auto script_nonces = replace_placeholders(document, kScriptNoncePlaceholder, next_nonce);
  auto style_nonces = replace_placeholders(document, kStyleNoncePlaceholder, next_nonce);
  bool script_extra =
      !script_nonces.empty() || !global_script_hashes.empty() || !document_script_hashes.empty();
  bool style_extra = !style_nonces.empty();

  std::string out;
  std::size_t estimate = 256 + 24 * (script_nonces.size() + style_nonces.size()) +
                         56 * (global_script_hashes.size() + document_script_hashes.size());
  for (const auto& d : configured) {
    estimate += d.name.size() + 2;
    for (const auto& s : d.sources) estimate += s.size() + 1;
  }
  out.reserve(estimate);

  bool script_seen = false, style_seen = false;
  for (const auto& d : configured) {
    if (d.name == "script-src" && script_extra) {
      append_directive(out, d.name, &d.sources, script_nonces, global_script_hashes,
                       document_script_hashes);
      script_seen = true;
    } else if (d.name == "style-src" && style_extra) {
      append_directive(out, d.name, &d.sources, style_nonces, {}, {});
      style_seen = true;
    } else {
      if (!out.empty()) out += "; ";
      out += d.name;
      for (const auto& s : d.sources) (out += ' ') += s;
    }
  }
  if (script_extra && !script_seen)
    append_directive(out, "script-src", nullptr, script_nonces, global_script_hashes,
                     document_script_hashes);
  if (style_extra && !style_seen) append_directive(out, "style-src", nullptr, style_nonces, {}, {});
  return out;
}

}  // namespace nuvo::store
