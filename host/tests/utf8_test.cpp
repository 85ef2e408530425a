#include <gtest/gtest.h>

#include "util/utf8.hpp"

using namespace nuvo;

namespace {
const std::string R = "\xEF\xBF\xBD";  // U+FFFD
}

TEST(Utf8, MakeValidReplacesEachMaximalIllFormedPartOnce) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\x80\x80", R + R},  // stray continuation bytes, one each
      {"\xE2\x82"
       "A",
       R + "A"},                            // truncated sequence, then valid text
      {"end\xE2\x82", "end" + R},           // truncated at the very end
      {"\xC0\x80", R + R},                  // overlong NUL
      {"\xED\xA0\x80", R + R + R},          // a surrogate is not a character
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::make_valid(c.in), c.out) << c.in;
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\r\nline\r", "line"},
      {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},  // U+00A0 and U+3000
      {"   ", ""},
      {"", ""},
      {"\xC3\xA9", "\xC3\xA9"},              // a non-space multibyte character stays
      {"x\xE2\x80\x83y", "x\xE2\x80\x83y"},  // inner space untouched
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::trim(c.in), c.out) << c.in;
}
