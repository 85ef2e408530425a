// Small stores built at test time, so each test shows exactly the files it is about.
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "store/store.hpp"

namespace nuvo::test {

class FixtureStore {
 public:
  struct File {
    std::string key, content;
  };
  explicit FixtureStore(std::vector<File> files, std::vector<std::string> script_hashes = {},
                        std::vector<std::pair<std::string, std::vector<std::string>>> documents = {});
  const store::Store& store() const { return store_; }
  // Overwrites a blob's bytes, keeping its recorded size, to model a corrupt build.
  void corrupt(const std::string& key);

 private:
  std::deque<std::string> strings_;  // stable addresses for every string_view below
  std::vector<std::string> blobs_;
  std::vector<store::Entry> entries_;
  std::vector<std::string_view> script_hashes_;
  std::deque<std::vector<std::string_view>> doc_sources_;
  std::vector<store::DocumentHashes> documents_;
  store::Store store_;
};

}  // namespace nuvo::test
