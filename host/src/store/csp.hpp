// Content security policy: the configured directives, and the per-document step that
// swaps nonce placeholders for fresh numbers and lists the allowed scripts.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo::store {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};
using Policy = std::vector<Directive>;

Policy parse_policy(std::string_view header);
std::string serialize_policy(const Policy& policy);

inline constexpr std::string_view kScriptNoncePlaceholder = "__NUVO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__NUVO_STYLE_NONCE__";

// A fresh nonce as it is written into the document and the policy (Base64 text).
using NonceSource = std::string (*)();

// The configured policy serialized ahead of time, so that serving a document only joins
// prepared text with its nonces (this runs on every navigation).
struct CompiledPolicy {
  struct Item {
    std::string name;
    std::string text;            // "name source source"
    std::string text_with_self;  // the same with 'self' guaranteed
  };
  std::vector<Item> items;
  std::string global_script_sources;  // " 'sha256-…' 'sha256-…'"
  bool has_global_script_hashes = false;
};

CompiledPolicy compile_policy(const Policy& policy, std::span<const std::string_view> global_script_hashes);

std::string apply_document_policy(std::string& document, const CompiledPolicy& policy,
                                  std::span<const std::string_view> document_script_hashes, NonceSource next_nonce);

// Rewrites `document` in place (each placeholder occurrence gets its own nonce) and
// returns the header value for it.
std::string apply_document_policy(std::string& document, const Policy& configured,
                                  std::span<const std::string_view> global_script_hashes,
                                  std::span<const std::string_view> document_script_hashes, NonceSource next_nonce);

}  // namespace nuvo::store
