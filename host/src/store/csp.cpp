/*
 * Parses a Content-Security-Policy header into directives, serializes them back, and prepares them
 * once as text so that serving an HTML document only joins in its nonces and hashes.
 * apply_document_policy replaces the script and style nonce placeholders in the document, then
 * writes every configured directive. For script-src and style-src it uses the 'self'-guaranteed
 * text plus the extra sources when there are any, and it appends either directive when the
 * configuration lacks it.
 */
#include "store/csp.hpp"

#include <algorithm>

namespace nuvo::store {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Replaces each occurrence of `placeholder` with a new nonce; returns the nonces.
std::vector<std::string> replace_placeholders(std::string& doc, std::string_view placeholder, NonceSource next_nonce) {
  std::vector<std::string> nonces;
  // With no occurrence the document is left untouched and no nonce is drawn.
  std::size_t pos = doc.find(placeholder);
  if (pos == std::string::npos) return nonces;
  std::string out;
  out.reserve(doc.size() + 16);
  std::size_t read = 0;
  while (pos != std::string::npos) {
    out.append(doc, read, pos - read);
    nonces.push_back(next_nonce());
    out += nonces.back();
    read = pos + placeholder.size();
    // Searching resumes in the original text past the placeholder, so an inserted nonce is never
    // rescanned; with placeholder "__P__", "a__P__b__P__" becomes "aN1bN2" and the nonces are N1
    // and N2.
    pos = doc.find(placeholder, read);
  }
  out.append(doc, read);
  doc = std::move(out);
  return nonces;
}

void append_nonce(std::string& out, std::string_view nonce) {
  out += " 'nonce-";
  out += nonce;
  out += '\'';
}

std::string directive_text(std::string_view name, const std::vector<std::string>& sources, bool ensure_self) {
  std::string text(name);
  // 'self' goes right after the name and is never doubled: "script-src" with source
  // "'wasm-unsafe-eval'" gives "script-src 'self' 'wasm-unsafe-eval'".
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
    // Empty parts from ";;" or a trailing ";" produce no directive.
    if (part.empty()) continue;
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && is_space(part[i])) ++i;
      std::size_t start = i;
      while (i < part.size() && !is_space(part[i])) ++i;
      if (i > start) {
        std::string_view token = part.substr(start, i - start);
        // The first token names the directive and the rest are its sources; "script-src a b" gives
        // name "script-src" with sources a and b. Names are compared as written, case included.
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
    // "; " separates directives with nothing after the last, and a directive without sources is
    // written as its bare name.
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
  // Global hashes alone are enough to force a script-src with 'self' at serve time.
  compiled.has_global_script_hashes = !global_script_hashes.empty();
  return compiled;
}

std::string apply_document_policy(std::string& document, const CompiledPolicy& policy,
                                  std::span<const std::string_view> document_script_hashes, NonceSource next_nonce) {
  // Script placeholders are replaced before style ones, so the style pass scans the already
  // rewritten document.
  auto script_nonces = replace_placeholders(document, kScriptNoncePlaceholder, next_nonce);
  auto style_nonces = replace_placeholders(document, kStyleNoncePlaceholder, next_nonce);
  // style-src changes only for style nonces; script-src changes for script nonces, global hashes
  // or this document's hashes.
  bool script_extra = !script_nonces.empty() || policy.has_global_script_hashes || !document_script_hashes.empty();
  bool style_extra = !style_nonces.empty();

  std::string out;
  out.reserve(512 + policy.global_script_sources.size() + 36 * (script_nonces.size() + style_nonces.size()) +
              56 * document_script_hashes.size());
  auto script_extras = [&] {
    for (const auto& n : script_nonces) append_nonce(out, n);
    out += policy.global_script_sources;
    for (auto h : document_script_hashes) (out += ' ') += h;
  };
  auto style_extras = [&] {
    for (const auto& n : style_nonces) append_nonce(out, n);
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
      // Every other directive, default-src included, is copied exactly as configured.
      out += item.text;
    }
  }
  // Directives the configuration lacks are created, starting from 'self'.
  if (script_extra && !script_seen) {
    // Configured "default-src 'self'" and one script nonce give "default-src 'self'; script-src
    // 'self' 'nonce-N'".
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
  // Compiles the configuration on every call; resolve_asset instead keeps a CompiledPolicy and
  // calls the other overload.
  return apply_document_policy(document, compile_policy(configured, global_script_hashes), document_script_hashes,
                               next_nonce);
}

}  // namespace nuvo::store
