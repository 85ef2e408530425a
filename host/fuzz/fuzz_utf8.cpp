// Repaired text is valid UTF-8: repairing it again changes nothing, and trimming stays inside it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string valid = nuvo::utf8::make_valid(bytes);
  if (nuvo::utf8::make_valid(valid) != valid) std::abort();
  std::string_view trimmed = nuvo::utf8::trim(valid);
  if (trimmed.data() < valid.data() || trimmed.data() + trimmed.size() > valid.data() + valid.size()) std::abort();
  return 0;
}
