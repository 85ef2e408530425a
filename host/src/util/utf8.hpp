// Text that arrives as bytes from other programs: made valid, then trimmed.
#pragma once
#include <string>
#include <string_view>

namespace nuvo::utf8 {

// Valid UTF-8 passes through unchanged; each maximal ill-formed subsequence becomes one
// U+FFFD, the substitution Unicode recommends (and browsers use), so one bad byte never
// swallows the valid text after it.
std::string make_valid(std::string_view bytes);

// Removes Unicode White_Space at both ends. Expects valid UTF-8.
std::string_view trim(std::string_view text);

}  // namespace nuvo::utf8
