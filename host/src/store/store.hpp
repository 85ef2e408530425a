// The embedded web client: a constant table of brotli blobs keyed by absolute path,
// with the script hash sources the content security policy needs, all computed at build time.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuvo::store {

struct Entry {
  std::string_view key;  // "/index.html", "/assets/index-abc.js": exact, case-sensitive
  const unsigned char* blob;
  std::size_t blob_size;
  std::size_t raw_size;  // decompressed size, so a decode allocates once
};

struct DocumentHashes {
  std::string_view key;                       // an HTML file of the store
  std::span<const std::string_view> sources;  // its inline scripts' "'sha256-…'" sources
};

struct Store {
  std::span<const Entry> entries;                   // sorted by key (byte order)
  std::span<const std::string_view> script_hashes;  // one per script file, in key order
  std::span<const DocumentHashes> document_hashes;  // sorted by key
};

const Entry* find(const Store& store, std::string_view key);
std::span<const std::string_view> document_hashes(const Store& store, std::string_view key);

// The whole blob decoded; nullopt when it is not a valid brotli stream of raw_size bytes.
std::optional<std::string> decompress(const Entry& entry);

// The table compiled into the program (generated from the client build).
const Store& embedded_store();

}  // namespace nuvo::store
