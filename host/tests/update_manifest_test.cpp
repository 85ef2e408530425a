/*
 * Tests manifest parsing and the offer decision on strings alone, with no network or files. The
 * cases pass manifest bodies through evaluate_manifest against a current version and the key list
 * kKeys, and check three outcomes: an offered url, no offer, or the exact failure text. The other
 * tests cover the pieces evaluate_manifest is checked through: the order of platform keys, the
 * single-key message from select_platform, the fields offer_json builds for the page, and the
 * is_offered rule on downgrades.
 */
#include <gtest/gtest.h>

#include "update/config.hpp"
#include "update/manifest.hpp"
#include "update/messages.hpp"

namespace {

using namespace nuvo::update;
using nlohmann::json;

// The kind-suffixed key comes first, so a "dir" package entry wins over the plain platform entry.
const std::vector<std::string> kKeys = platform_keys("linux", "x86_64", "dir");

// The notes and date are fixed so OfferCarriesWhatTheClientShows can check them.
std::string manifest(std::string_view version, const json& platforms) {
  return json{
      {"version", version}, {"notes", "Faster charts"}, {"pub_date", "2026-12-01T10:00:00Z"}, {"platforms", platforms}}
      .dump();
}

// The signature is plain text; nothing in these tests verifies it.
json entry(std::string_view url) { return {{"url", url}, {"signature", "sig of " + std::string(url)}}; }

TEST(UpdateManifest, PlatformKeysTryThePackageKindFirst) {
  EXPECT_EQ(kKeys, (std::vector<std::string>{"linux-x86_64-dir", "linux-x86_64"}));
  auto mine = this_platform_keys();
  ASSERT_EQ(mine.size(), 2u);
  // The running build's first key is its plain key with "-dir" appended.
  EXPECT_EQ(mine[0], mine[1] + "-dir");
}

// body, current version, then the offered url, "" for no offer, or the failure text.
struct Case {
  const char* name;
  std::string body;
  const char* current;
  std::string expect_url;
  std::string expect_error;
};

TEST(UpdateManifest, DecidesEachManifestShape) {
  // The keys are joined with ", " in kKeys order.
  const std::string none_found = msg::no_fallback_platform("linux-x86_64-dir, linux-x86_64");
  const std::string invalid(msg::kInvalidManifest);
  // The versions here show that a leading "v" and build metadata are ignored, that a pre-release
  // sorts below its release, and that platform and entry checks run only once a newer version has
  // been found.
  const Case cases[] = {
      {"newer, exact key", manifest("1.2.0", {{"linux-x86_64-dir", entry("https://d/dir")}}), "1.1.1", "https://d/dir",
       ""},
      {"kind key wins over plain",
       manifest("1.2.0", {{"linux-x86_64", entry("https://d/plain")}, {"linux-x86_64-dir", entry("https://d/dir")}}),
       "1.1.1", "https://d/dir", ""},
      {"plain key as fallback", manifest("1.2.0", {{"linux-x86_64", entry("https://d/plain")}}), "1.1.1",
       "https://d/plain", ""},
      {"leading v", manifest("v1.1.2", {{"linux-x86_64", entry("https://d/v")}}), "1.1.1", "https://d/v", ""},
      {"release after its pre-release", manifest("1.2.0", {{"linux-x86_64", entry("https://d/r")}}), "1.2.0-rc.1",
       "https://d/r", ""},
      {"equal version", manifest("1.1.1", {{"linux-x86_64", entry("https://d/x")}}), "1.1.1", "", ""},
      {"equal with v and build", manifest("v1.1.1+42", {{"linux-x86_64", entry("https://d/x")}}), "1.1.1", "", ""},
      {"older version", manifest("1.0.9", {{"linux-x86_64", entry("https://d/x")}}), "1.1.1", "", ""},
      {"pre-release of current", manifest("1.1.1-beta", {{"linux-x86_64", entry("https://d/x")}}), "1.1.1", "", ""},
      // Not newer is decided before the platform, so a stale manifest never fails.
      {"older, no platform", manifest("1.0.0", {{"windows-x86_64", entry("https://d/w")}}), "1.1.1", "", ""},
      {"other platform only", manifest("1.2.0", {{"linux-aarch64", entry("https://d/arm")}}), "1.1.1", "", none_found},
      {"empty platforms", manifest("1.2.0", json::object()), "1.1.1", "", none_found},
      {"entry without url", manifest("1.2.0", {{"linux-x86_64", {{"signature", "s"}}}}), "1.1.1", "",
       std::string(msg::kUrlNotSet)},
      {"entry without signature", manifest("1.2.0", {{"linux-x86_64", {{"url", "https://d/x"}}}}), "1.1.1", "",
       std::string(msg::kSignatureNotSet)},
      {"top-level url and signature", R"({"version":"2.0.0","url":"https://d/top","signature":"s"})", "1.1.1",
       "https://d/top", ""},
      {"top-level without url", R"({"version":"2.0.0","signature":"s"})", "1.1.1", "", std::string(msg::kUrlNotSet)},
      {"top-level without signature", R"({"version":"2.0.0","url":"https://d/top"})", "1.1.1", "",
       std::string(msg::kSignatureNotSet)},
      {"not JSON", "<html>not found</html>", "1.1.1", "", invalid},
      {"empty body", "", "1.1.1", "", invalid},
      {"array", "[]", "1.1.1", "", invalid},
      {"no version", R"({"platforms":{}})", "1.1.1", "", invalid},
      {"version not semantic", R"({"version":"1.2","platforms":{}})", "1.1.1", "", invalid},
      {"version a number", R"({"version":1,"platforms":{}})", "1.1.1", "", invalid},
      {"notes not text", R"({"version":"2.0.0","notes":5,"url":"https://d","signature":"s"})", "1.1.1", "", invalid},
      {"platforms not an object", R"({"version":"2.0.0","platforms":[]})", "1.1.1", "", invalid},
      {"entry not an object", R"({"version":"2.0.0","platforms":{"linux-x86_64":"https://d"}})", "1.1.1", "", invalid},
      {"url not text", R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":1,"signature":"s"}}})", "1.1.1", "",
       invalid},
  };
  for (const Case& c : cases) {
    auto result = evaluate_manifest(c.body, c.current, kKeys, false);
    // The outer result carries a failure; an empty inner value means no offer.
    if (!c.expect_error.empty()) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.expect_error) << c.name;
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      if (c.expect_url.empty()) {
        EXPECT_FALSE(*result) << c.name;
      } else {
        ASSERT_TRUE(*result) << c.name;
        EXPECT_EQ((*result)->entry.url, c.expect_url) << c.name;
      }
    }
  }
}

TEST(UpdateManifest, OneKeyNamesItInTheNotFoundMessage) {
  auto m = parse_manifest(manifest("1.2.0", {{"linux-aarch64", entry("https://d/arm")}}));
  ASSERT_TRUE(m);
  const std::vector<std::string> one{"linux-x86_64"};
  // With a single key the message names that key; with more, no_fallback_platform lists them all.
  auto picked = select_platform(*m, one);
  ASSERT_FALSE(picked);
  EXPECT_EQ(picked.error(), "the platform `linux-x86_64` was not found in the response `platforms` object");
  EXPECT_EQ(msg::no_fallback_platform("a, b"),
            "None of the fallback platforms `a, b` were found in the response `platforms` object");
}

TEST(UpdateManifest, OfferCarriesWhatTheClientShows) {
  std::string body = manifest("v1.2.0", {{"linux-x86_64-dir", entry("https://d/dir")}});
  auto result = evaluate_manifest(body, "1.1.1", kKeys, false);
  ASSERT_TRUE(result && *result);
  // The second argument becomes "rid", and the leading "v" is dropped from "version".
  json offer = offer_json(**result, 7);
  EXPECT_EQ(offer["rid"], 7);
  EXPECT_EQ(offer["currentVersion"], "1.1.1");
  EXPECT_EQ(offer["version"], "1.2.0");
  EXPECT_EQ(offer["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer["body"], "Faster charts");
  EXPECT_EQ(offer["rawJson"], json::parse(body));

  auto bare = evaluate_manifest(R"({"version":"2.0.0","url":"https://d","signature":"s"})", "1.1.1", kKeys, false);
  ASSERT_TRUE(bare && *bare);
  json plain = offer_json(**bare, 1);
  // Without notes or pub_date, "body" and "date" are JSON null rather than empty strings.
  EXPECT_TRUE(plain["date"].is_null());
  EXPECT_TRUE(plain["body"].is_null());
}

TEST(UpdateManifest, DowngradesOnlyWhenAllowed) {
  auto v = [](const char* s) { return *nuvo::parse_semver(s); };
  EXPECT_TRUE(is_offered(v("1.2.0"), v("1.1.1"), false));
  EXPECT_FALSE(is_offered(v("1.1.1"), v("1.1.1"), false));
  EXPECT_FALSE(is_offered(v("1.0.0"), v("1.1.1"), false));
  // Allowing a downgrade lets an older version through, but an equal version is never offered.
  EXPECT_TRUE(is_offered(v("1.0.0"), v("1.1.1"), true));
  EXPECT_FALSE(is_offered(v("1.1.1"), v("1.1.1"), true));
}

}  // namespace
