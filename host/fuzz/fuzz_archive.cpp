// An update archive is outside input until every entry has passed the rules: any bytes give a
// verdict, never a crash, and no path or link that leaves the unpack folder is accepted.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small limits, so a bomb is found by its limits rather than by the fuzzer's memory cap.
  nuvo::update::Limits limits;
  limits.archive_bytes = 1 << 20;
  limits.unpacked_bytes = 4 << 20;
  limits.archive_entries = 64;
  (void)nuvo::update::check_archive(bytes, limits);

  auto split = bytes.find('\0');
  std::string_view entry = bytes.substr(0, split);
  std::string_view target = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
  if (auto normal = nuvo::update::normalize_entry_path(entry)) {
    // A normalized path never climbs out and is never absolute.
    if (normal->starts_with('/') || *normal == ".." || normal->starts_with("../")) std::abort();
    (void)nuvo::update::link_stays_inside(*normal, target);
  }
  return 0;
}
