/*
 * Maps a request path to a store key, tries that key and three fallbacks in the sorted entry
 * table, decompresses the entry found and picks its media type. For keys ending in ".html" it also
 * puts the document's nonces in place and builds its policy header.
 */
#include "store/resolve.hpp"

#include <algorithm>

#include "store/media_types.hpp"
#include "store/percent.hpp"
#include "util/log.hpp"

namespace nuvo::store {

const Entry* find(const Store& store, std::string_view key) {
  // Binary search: entries must stay sorted by key in byte order, or existing keys are missed.
  auto it = std::lower_bound(store.entries.begin(), store.entries.end(), key,
                             [](const Entry& e, std::string_view k) { return e.key < k; });
  return (it != store.entries.end() && it->key == key) ? &*it : nullptr;
}

std::span<const std::string_view> document_hashes(const Store& store, std::string_view key) {
  auto it = std::lower_bound(store.document_hashes.begin(), store.document_hashes.end(), key,
                             [](const DocumentHashes& d, std::string_view k) { return d.key < k; });
  if (it != store.document_hashes.end() && it->key == key) return it->sources;
  return {};
}

std::string request_key(std::string_view path) {
  // Query and fragment are cut first, then one trailing slash: "/docs/?x=1" becomes "/docs", and
  // "/" or "" becomes "/index.html".
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode_lossy(path);
  if (decoded.empty()) decoded = "index.html";
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');
  return decoded;
}

namespace {

// Paths come from page content, so a log line shows at most a bounded, printable prefix.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 200)) out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  if (s.size() > 200) out += "...";
  return out;
}

const Entry* lookup_with_fallbacks(const Store& store, const std::string& key, std::string& found) {
  found = key;
  for (int step = 0;; ++step) {
    if (const Entry* e = find(store, found)) return e;
    std::string next;
    switch (step) {
      // For "/docs" the tries are "/docs", "/docs.html", "/docs/index.html" and finally
      // "/index.html"; found ends up holding the key that answered.
      case 0: next = key + ".html"; break;
      case 1: next = key + "/index.html"; break;
      case 2: next = "/index.html"; break;
      default: return nullptr;
    }
    log::debug("asset " + printable(found) + " not found, trying " + printable(next));
    found = std::move(next);
  }
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<Asset> resolve_asset(const AssetSource& source, std::string_view request_path) {
  std::string key = request_key(request_path);
  Asset asset;
  const Entry* entry = lookup_with_fallbacks(*source.store, key, asset.key);
  if (!entry) {
    log::error("asset not found: " + printable(key));
    return std::nullopt;
  }
  auto body = decompress(*entry);
  if (!body) {
    log::error("asset " + asset.key + " could not be decompressed");
    return std::nullopt;
  }
  asset.body = std::move(*body);
  // The type follows the key that answered, so a route falling back to "/index.html" is served as
  // HTML with a policy.
  asset.media_type = media_type_for(asset.key);
  // The suffix test is exact and case-sensitive.
  if (ends_with(asset.key, ".html")) {
    asset.policy =
        apply_document_policy(asset.body, source.policy, document_hashes(*source.store, asset.key), source.next_nonce);
  }
  return asset;
}

}  // namespace nuvo::store
