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

// Replaces each occurrence of `placeholder` with a new decimal nonce, in place (a nonce is
// never longer than the placeholder, so the text only shrinks); returns the nonces.
std::vector<std::uint64_t> replace_placeholders(std::string& doc, std::string_view placeholder,
                                                NonceSource next_nonce) {
  static_assert(kScriptNoncePlaceholder.size() >= 20 && kStyleNoncePlaceholder.size() >= 20,
                "a 64-bit decimal nonce must fit where its placeholder stood");
  std::vector<std::uint64_t> nonces;
  std::size_t pos = doc.find(placeholder);
  if (pos == std::string::npos) return nonces;
  std::size_t write = pos, read = pos;
  while (pos != std::string::npos) {
    if (write != read) std::copy(doc.begin() + read, doc.begin() + pos, doc.begin() + write);
    write += pos - read;
    std::uint64_t n = next_nonce();
    auto [end, ec] = std::to_chars(doc.data() + write, doc.data() + write + placeholder.size(), n);
    write = end - doc.data();
    nonces.push_back(n);
    read = pos + placeholder.size();
    pos = doc.find(placeholder, read);
  }
  std::copy(doc.begin() + read, doc.end(), doc.begin() + write);
  doc.resize(write + (doc.size() - read));
  return nonces;
}

void append_nonce(std::string& out, std::uint64_t n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out += " 'nonce-";
  out.append(digits, end);
  out += '\'';
}

std::string directive_text(std::string_view name, const std::vector<std::string>& sources, bool ensure_self) {
  std::string text(name);
  if (ensure_self && std::find(sources.begin(), sources.end(), "'self'") == sources.end()) text += " 'self'";
  for (const auto& s : sources) (text += ' ') += s;
  return text;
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

CompiledPolicy compile_policy(const Policy& policy, std::span<const std::string_view> global_script_hashes) {
  CompiledPolicy compiled;
  for (const auto& d : policy)
    compiled.items.push_back(
        {d.name, directive_text(d.name, d.sources, false), directive_text(d.name, d.sources, true)});
  for (auto h : global_script_hashes) (compiled.global_script_sources += ' ') += h;
  compiled.has_global_script_hashes = !global_script_hashes.empty();
  return compiled;
}

std::string apply_document_policy(std::string& document, const CompiledPolicy& policy,
                                  std::span<const std::string_view> document_script_hashes, NonceSource next_nonce) {
  auto script_nonces = replace_placeholders(document, kScriptNoncePlaceholder, next_nonce);
  auto style_nonces = replace_placeholders(document, kStyleNoncePlaceholder, next_nonce);
  bool script_extra = !script_nonces.empty() || policy.has_global_script_hashes || !document_script_hashes.empty();
  bool style_extra = !style_nonces.empty();

  std::string out;
  out.reserve(512 + policy.global_script_sources.size() + 32 * (script_nonces.size() + style_nonces.size()) +
              56 * document_script_hashes.size());
  auto script_extras = [&] {
    for (std::uint64_t n : script_nonces) append_nonce(out, n);
    out += policy.global_script_sources;
    for (auto h : document_script_hashes) (out += ' ') += h;
  };
  auto style_extras = [&] {
    for (std::uint64_t n : style_nonces) append_nonce(out, n);
  };
  bool script_seen = false, style_seen = false;
  for (const auto& item : policy.items) {
    if (!out.empty()) out += "; ";
    if (item.name == "script-src" && script_extra) {
      out += item.text_with_self;
      script_extras();
      script_seen = true;
    } else if (item.name == "style-src" && style_extra) {
      out += item.text_with_self;
      style_extras();
      style_seen = true;
    } else {
      out += item.text;
    }
  }
  // Directives the configuration lacks are created, starting from 'self'.
  if (script_extra && !script_seen) {
    out += out.empty() ? "script-src 'self'" : "; script-src 'self'";
    script_extras();
  }
  if (style_extra && !style_seen) {
    out += out.empty() ? "style-src 'self'" : "; style-src 'self'";
    style_extras();
  }
  return out;
}

std::string apply_document_policy(std::string& document, const Policy& configured,
                                  std::span<const std::string_view> global_script_hashes,
                                  std::span<const std::string_view> document_script_hashes, NonceSource next_nonce) {
  return apply_document_policy(document, compile_policy(configured, global_script_hashes), document_script_hashes,
                               next_nonce);
}

}  // namespace nuvo::store
