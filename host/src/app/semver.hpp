// Semantic versions (2.0.0): the program's own version and, later, update offers.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers, empty for a release
  std::string build;                    // ignored by comparisons

  std::string to_string() const;
};

// Accepts an optional leading "v" (as update manifests often carry). Rejects leading
// zeros, empty identifiers and anything trailing.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence as the standard defines it; build metadata does not take part.
std::strong_ordering compare(const SemVer& a, const SemVer& b);
inline bool operator<(const SemVer& a, const SemVer& b) { return compare(a, b) < 0; }
inline bool operator==(const SemVer& a, const SemVer& b) { return compare(a, b) == 0; }

}  // namespace nuvo
