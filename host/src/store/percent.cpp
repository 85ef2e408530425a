/*
 * Decodes percent escapes into raw bytes, then repairs them to valid UTF-8 only when some byte at
 * or above 0x80 appeared.
 */
#include "store/percent.hpp"

#include "util/utf8.hpp"

namespace nuvo::store {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool ascii = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both hex digits must be present: "%41" gives 'A', while "%4" at the end or "%zz" stays as
    // written.
    if (c == '%' && i + 2 < text.size()) {
      int h = hex_value(text[i + 1]), l = hex_value(text[i + 2]);
      if (h >= 0 && l >= 0) {
        c = static_cast<char>(h * 16 + l);
        i += 2;
      }
    }
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    bytes.push_back(c);
  }
  return ascii ? bytes : utf8::make_valid(bytes);
}

}  // namespace nuvo::store
