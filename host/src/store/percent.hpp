#pragma once
#include <string>
#include <string_view>

namespace nuvo::store {

// "%XX" becomes the byte 0xXX; a "%" not followed by two hex digits stays literal. The
// bytes are then read as UTF-8, each invalid sequence becoming U+FFFD, so a key lookup
// only ever sees valid text.
std::string percent_decode_lossy(std::string_view text);

}  // namespace nuvo::store
