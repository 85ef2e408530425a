/*
 * Builds an in-memory store::Store for tests: each file's content is Brotli-compressed into
 * blobs_, and entries_, script_hashes_ and documents_ point into blobs_ and strings_, so neither
 * may move once the store exists. corrupt() then spoils one blob in place.
 */
#include "support/fixture_store.hpp"

#include <brotli/encode.h>

#include <algorithm>

namespace nuvo::test {

FixtureStore::FixtureStore(std::vector<File> files, std::vector<std::string> script_hashes,
                           std::vector<std::pair<std::string, std::vector<std::string>>> documents) {
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  // Reserving every blob up front keeps push_back from reallocating, so the data pointers taken
  // into entries_ stay valid.
  blobs_.reserve(files.size());
  for (const auto& f : files) {
    std::size_t size = BrotliEncoderMaxCompressedSize(f.content.size()) + 64;
    std::string blob(size, '\0');
    // size goes in as the buffer's capacity and comes back as the bytes written, which the resize
    // then keeps.
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, f.content.size(),
                          reinterpret_cast<const uint8_t*>(f.content.data()), &size,
                          reinterpret_cast<uint8_t*>(blob.data()));
    blob.resize(size);
    blobs_.push_back(std::move(blob));
    const std::string& key = strings_.emplace_back(f.key);
    entries_.push_back(
        {key, reinterpret_cast<const unsigned char*>(blobs_.back().data()), blobs_.back().size(), f.content.size()});
  }
  for (auto& h : script_hashes) script_hashes_.push_back(strings_.emplace_back(std::move(h)));
  std::sort(documents.begin(), documents.end());
  for (auto& [key, sources] : documents) {
    auto& views = doc_sources_.emplace_back();
    for (auto& s : sources) views.push_back(strings_.emplace_back(std::move(s)));
    documents_.push_back({strings_.emplace_back(key), views});
  }
  store_ = {entries_, script_hashes_, documents_};
}

void FixtureStore::corrupt(const std::string& key) {
  // Indices line up because entries_ and blobs_ were filled in the same sorted order.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].key == key) std::fill(blobs_[i].begin(), blobs_[i].end(), '\xff');
}

}  // namespace nuvo::test
