// Turning a request of the host's own origin into bytes to serve.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "store/csp.hpp"
#include "store/store.hpp"

namespace nuvo::store {

struct Asset {
  std::string key;   // the store key that answered (after fallbacks)
  std::string body;  // decompressed bytes, nonces already in place for documents
  std::string_view media_type;
  std::optional<std::string> policy;  // Content-Security-Policy, HTML documents only
};

struct AssetSource {
  const Store* store;
  CompiledPolicy policy;  // the configured policy with the store's script hashes
  NonceSource next_nonce;
};

// Client routes with no file of their own answer the entry document, so the client's
// router takes over after a reload. nullopt only when even "/index.html" is missing or a
// blob is corrupt.
std::optional<Asset> resolve_asset(const AssetSource& source, std::string_view request_path);

// The key a request path maps to before any fallback (steps 1 to 4 of resolution).
std::string request_key(std::string_view request_path);

}  // namespace nuvo::store
