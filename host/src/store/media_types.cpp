/*
 * Finds the media type of a store key from its extension in a constant table sorted by extension.
 * The sort order is checked at compile time, and each lookup is a binary search.
 */
#include "store/media_types.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace nuvo::store {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Sorted by extension for binary search.
constexpr std::array kTypes = {
    Pair{"avif", "image/avif"},
    Pair{"binarypb", "application/octet-stream"},
    Pair{"css", "text/css; charset=utf-8"},
    Pair{"csv", "text/csv; charset=utf-8"},
    Pair{"doc", "application/msword"},
    Pair{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    Pair{"gif", "image/gif"},
    Pair{"htm", "text/html; charset=utf-8"},
    Pair{"html", "text/html; charset=utf-8"},
    Pair{"ico", "image/x-icon"},
    Pair{"jpeg", "image/jpeg"},
    Pair{"jpg", "image/jpeg"},
    Pair{"js", "text/javascript; charset=utf-8"},
    Pair{"json", "application/json"},
    Pair{"map", "application/json"},
    Pair{"md", "text/markdown; charset=utf-8"},
    Pair{"mjs", "text/javascript; charset=utf-8"},
    Pair{"mp3", "audio/mpeg"},
    Pair{"mp4", "video/mp4"},
    Pair{"ogg", "audio/ogg"},
    Pair{"otf", "font/otf"},
    Pair{"pdf", "application/pdf"},
    Pair{"png", "image/png"},
    Pair{"svg", "image/svg+xml"},
    Pair{"tflite", "application/octet-stream"},
    Pair{"ttf", "font/ttf"},
    Pair{"txt", "text/plain; charset=utf-8"},
    Pair{"wasm", "application/wasm"},
    Pair{"wav", "audio/wav"},
    Pair{"webm", "video/webm"},
    Pair{"webmanifest", "application/manifest+json"},
    Pair{"webp", "image/webp"},
    Pair{"woff", "font/woff"},
    Pair{"woff2", "font/woff2"},
    Pair{"xml", "application/xml"},
};

// An entry added out of order fails the build instead of being missed by lower_bound.
static_assert(std::is_sorted(kTypes.begin(), kTypes.end(),
                             [](const Pair& a, const Pair& b) { return a.first < b.first; }));

}  // namespace

std::string_view media_type_for(std::string_view key) {
  std::size_t slash = key.rfind('/');
  // Only the last path segment counts, so "/v1.2/readme" has no extension.
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // No dot, a trailing dot or an extension over 15 bytes gives octet-stream; that length limit
  // keeps ext in bounds.
  if (dot == std::string_view::npos || dot + 1 >= name.size() || name.size() - dot > 16)
    return "application/octet-stream";
  char ext[16];
  std::size_t len = name.size() - dot - 1;
  for (std::size_t i = 0; i < len; ++i) {
    char c = name[dot + 1 + i];
    // Only ASCII letters are folded, so "/a/B.PNG" looks up "png" and gets image/png.
    ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view e(ext, len);
  auto it =
      std::lower_bound(kTypes.begin(), kTypes.end(), e, [](const Pair& p, std::string_view v) { return p.first < v; });
  // "/x.tar.gz" looks up only "gz", which is not listed, so it is served as octet-stream.
  return (it != kTypes.end() && it->first == e) ? it->second : "application/octet-stream";
}

}  // namespace nuvo::store
