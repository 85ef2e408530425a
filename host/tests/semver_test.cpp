/*
 * Checks `parse_semver` against accepted inputs, each with the canonical text `to_string` gives (a
 * leading v is dropped), and against rejected ones: too few or too many parts, leading zeros,
 * empty or zero-led pre-release parts, stray spaces, a doubled v, a negative part and a number too
 * large to hold. The second test checks that `<` follows pre-release precedence, so numeric parts
 * compare as numbers (beta.2 before beta.11) and a release ranks above its pre-releases, and that
 * `==` ignores build metadata and the v.
 */
#include <gtest/gtest.h>

#include "app/semver.hpp"

using nuvo::parse_semver;

TEST(SemVer, ParsesValidVersionsAndRejectsTheRest) {
  const std::pair<const char*, const char*> valid[] = {
      {"1.1.1", "1.1.1"},
      {"v2.0.0", "2.0.0"},
      {"0.0.0", "0.0.0"},
      {"1.2.3-rc.1", "1.2.3-rc.1"},
      {"1.2.3-alpha-1+build.5", "1.2.3-alpha-1+build.5"},
      {"10.20.30", "10.20.30"},
  };
  for (auto [in, out] : valid) {
    auto v = parse_semver(in);
    ASSERT_TRUE(v) << in;
    EXPECT_EQ(v->to_string(), out);
  }
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                          "a.b.c", "1.2.3 ", " 1.2.3", "vv1.2.3", "1.2.-3", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                           "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                           "1.1.0",       "1.1.1",         "1.10.0",
                           "2.0.0"};
  // Only neighbouring pairs are compared: 13 versions give 12 checks.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_TRUE(*parse_semver(ordered[i]) < *parse_semver(ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
  EXPECT_TRUE(*parse_semver("1.0.0+a") == *parse_semver("v1.0.0+b"));
}
