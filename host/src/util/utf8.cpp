/*
 * Repairs byte strings into valid UTF-8 and trims white space from the ends of valid text.
 * make_valid walks the bytes once: ASCII is copied, lead_of turns a lead byte into a sequence
 * length and the allowed range of its first continuation byte, and each complete, in-range
 * sequence is copied while anything else becomes one kReplacement. trim decodes one code point at
 * a time from each end with length_at and decode_at, stopping at the first one is_white_space
 * rejects. It returns a view into its argument, so that string must outlive the result.
 */
#include "util/utf8.hpp"

#include <cstdint>

namespace nuvo::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the sequence a lead byte announces and the range its second byte must fall
// in (the tighter ranges exclude overlong forms, surrogates and values past U+10FFFF).
struct Lead {
  int length;
  unsigned char lo, hi;
};

Lead lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  // Length 0 marks a byte that cannot start a sequence: continuation bytes 0x80–0xBF, 0xC0, 0xC1
  // and 0xF5–0xFF.
  return {0, 0, 0};
}

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Does no checking: the caller must ensure that n bytes exist from i on.
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  switch (n) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
    case 3: return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    default: return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
  }
}

std::size_t length_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // Reads only the high bits, so a stray continuation byte counts as length 2; trim tolerates this
  // only because it expects valid input.
  return b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
}

}  // namespace

std::string make_valid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    Lead lead = lead_of(b);
    if (lead.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // On failure j stays on the rejected byte, which the next pass reads as a possible lead. For
    // example, E2 82 41 gives one replacement, and then the 41 is copied as ASCII.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < lead.length; ++k, ++j) {
      // Only the first continuation byte has a lead-specific range. After E0, 0x80 is refused as
      // an overlong form, so E0 80 gives two replacements: one for the lead, one for the orphan
      // 0x80.
      unsigned char lo = k == 1 ? lead.lo : 0x80, hi = k == 1 ? lead.hi : 0xBF;
      if (j >= s.size() || static_cast<unsigned char>(s[j]) < lo || static_cast<unsigned char>(s[j]) > hi) {
        ok = false;
        break;
      }
    }
    if (ok) out.append(s.substr(i, static_cast<std::size_t>(lead.length)));
    else out += kReplacement;
    i = j;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t n = length_at(s, begin);
    if (begin + n > s.size() || !is_white_space(decode_at(s, begin, n))) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t n = end - start;
    // A mismatch between the lead's announced length and the bytes found stops the trimming rather
    // than misreading them.
    if (length_at(s, start) != n || !is_white_space(decode_at(s, start, n))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace nuvo::utf8
