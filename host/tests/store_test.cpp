/*
 * Exercises the layer that serves the client from a compressed table. `resolve_asset` maps a
 * request path to a key, falling back through .html, /index.html and finally the entry document,
 * and gives each document a fresh nonce and a policy. `Resolver` wires a fixture table, a compiled
 * policy and `random_nonce` into an `AssetSource`. Smaller tests pin down percent decoding, media
 * types by extension and the inline-script scanner. The last test checks the table embedded in
 * this build: keys are sorted, identical content shares one blob, and script hashes match the
 * files.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "store/html_scripts.hpp"
#include "store/media_types.hpp"
#include "store/percent.hpp"
#include "store/resolve.hpp"
#include "support/fixture_store.hpp"
#include "util/hash.hpp"
#include "util/log.hpp"

using namespace nuvo;
using namespace nuvo::store;

namespace {

// The module script carries the nonce placeholder that is replaced on every request; the second
// script is inline and is covered by the fixture's per-document hash for /index.html.
const std::string kIndex =
    "<!doctype html><html><head>"
    "<script type=\"module\" nonce=\"__NUVO_SCRIPT_NONCE__\" src=\"/assets/index-BJxsCcmg.js\"></script>"
    "</head><body><div id=\"root\"></div><script>register()</script></body></html>";

// The fixture takes the files, the global script hashes and the inline hashes for each document.
// Case.txt and case.txt are both present so lookups are shown to be case-sensitive, and "a b.txt"
// and the accented name are reached only through decoding.
test::FixtureStore MakeClient() {
  return test::FixtureStore(
      {
          {"/index.html", kIndex},
          {"/about.html", "<p>about</p>"},
          {"/docs/index.html", "<p>docs</p>"},
          {"/assets/SessionNote-BRgvYcyt.js", "export const note = 1;"},
          {"/assets/index-BJxsCcmg.js", "import './SessionNote-BRgvYcyt.js';"},
          {"/assets/index.css", "body{}"},
          {"/a b.txt", "spaced"},
          {"/Case.txt", "upper"},
          {"/case.txt", "lower"},
          {"/caf\xC3\xA9.txt", "accented"},
      },
      {"'sha256-global1'", "'sha256-global2'"}, {{"/index.html", {"'sha256-inline'"}}});
}

// Tags Debug messages "debug: " and every other level "error: ".
std::vector<std::string> g_logged;
void capture(log::Level level, std::string_view m) {
  g_logged.push_back(std::string(level == log::Level::Debug ? "debug: " : "error: ") + std::string(m));
}

// The policy string is compiled together with the store's script hashes. Calling the Resolver
// resolves a path against that source.
struct Resolver {
  test::FixtureStore fixture = MakeClient();
  AssetSource source{&fixture.store(),
                     compile_policy(parse_policy("default-src 'self'; script-src 'self' 'unsafe-inline'"),
                                    fixture.store().script_hashes),
                     &random_nonce};
  std::optional<Asset> operator()(std::string_view path) { return resolve_asset(source, path); }
};

}  // namespace

// For example, "/about" misses and then finds /about.html; "/docs" misses /docs.html and finds
// /docs/index.html. A query, a fragment or a trailing slash is stripped before lookup. "%2F"
// decodes to a real slash. Anything that decodes badly or matches nothing, including "/CASE.txt"
// and a 100001-character path, gets the entry document.
TEST(ResolveAsset, PathsResolveToTheirKeyOrTheEntryDocument) {
  struct Case {
    std::string path, key;
  };
  const std::string long_path = "/" + std::string(100000, 'a');
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"index.html", "/index.html"},
      {"/patients/12", "/index.html"},
      {"/patients/12/", "/index.html"},
      {"/assets/SessionNote-BRgvYcyt.js", "/assets/SessionNote-BRgvYcyt.js"},
      {"/assets/SessionNote-BRgvYcyt.js/", "/assets/SessionNote-BRgvYcyt.js"},
      {"/assets/SessionNote-BRgvYcyt.js?v=2#top", "/assets/SessionNote-BRgvYcyt.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},
      {"/Case.txt", "/Case.txt"},
      {"/case.txt", "/case.txt"},
      {"/CASE.txt", "/index.html"},
      // Hostile or broken paths never leave the table and never fail.
      {"/..", "/index.html"},
      {"/assets/../index.html", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/assets%2FSessionNote-BRgvYcyt.js", "/assets/SessionNote-BRgvYcyt.js"},
      {"/a%00b", "/index.html"},
      {"/%zz", "/index.html"},
      {"/%4", "/index.html"},
      {"/%", "/index.html"},
      {"/caf%C3", "/index.html"},
      {"/%C3%28", "/index.html"},
      {"/%FF%FE", "/index.html"},
      {"//", "/index.html"},
      {long_path, "/index.html"},
  };
  Resolver resolve;
  for (const auto& c : cases) {
    auto asset = resolve(c.path);
    // Messages show only the first 80 characters, so the long path does not flood the output.
    ASSERT_TRUE(asset) << c.path.substr(0, 80);
    EXPECT_EQ(asset->key, c.key) << c.path.substr(0, 80);
  }
}

// A script is returned byte for byte with a JavaScript media type and no policy.
TEST(ResolveAsset, ScriptsAreServedAsIsWithAScriptTypeAndNoPolicy) {
  Resolver resolve;
  auto asset = resolve("/assets/SessionNote-BRgvYcyt.js");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->body, "export const note = 1;");
  EXPECT_EQ(asset->media_type.substr(0, 15), "text/javascript");
  EXPECT_FALSE(asset->policy);
}

TEST(ResolveAsset, DocumentsGetAFreshNonceEveryTime) {
  Resolver resolve;
  auto first = resolve("/index.html");
  auto second = resolve("/patients/7/");  // a client route serves the entry document
  ASSERT_TRUE(first && second && first->policy && second->policy);
  EXPECT_EQ(first->media_type.substr(0, 9), "text/html");
  // 128 random bits: 16 bytes are 24 characters of Base64 with their padding.
  std::regex nonce_in_doc("nonce=\"([A-Za-z0-9+/]{22}==)\"");
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_search(first->body, m1, nonce_in_doc));
  ASSERT_TRUE(std::regex_search(second->body, m2, nonce_in_doc));
  EXPECT_NE(m1[1], m2[1]);
  // Each policy must name the nonce written into its own document, and the placeholder must be
  // gone from the body.
  EXPECT_NE(first->policy->find("'nonce-" + m1[1].str() + "'"), std::string::npos);
  EXPECT_NE(second->policy->find("'nonce-" + m2[1].str() + "'"), std::string::npos);
  EXPECT_EQ(first->body.find("__NUVO_SCRIPT_NONCE__"), std::string::npos);
}

// The fallback order is logged step by step at debug level: the exact path, then .html, then
// /index.html inside it, then the entry document.
TEST(ResolveAsset, FallbacksAreLoggedAtDebugLevel) {
  Resolver resolve;
  g_logged.clear();
  log::set_sink(&capture);
  resolve("/patients");
  log::reset_sink();
  std::vector<std::string> expected = {
      "debug: asset /patients not found, trying /patients.html",
      "debug: asset /patients.html not found, trying /patients/index.html",
      "debug: asset /patients/index.html not found, trying /index.html",
  };
  EXPECT_EQ(g_logged, expected);
}

// Without an entry document an unknown route fails and logs an error, though real assets still
// resolve. A corrupt blob fails only its own key and is logged, while "/" still resolves, so that
// failure is the last line logged.
TEST(ResolveAsset, FailsWhenEvenTheEntryDocumentIsMissingOrABlobIsCorrupt) {
  test::FixtureStore no_index({test::FixtureStore::File{"/assets/a.js", "a"}});
  AssetSource source{&no_index.store(), {}, &random_nonce};
  g_logged.clear();
  log::set_sink(&capture);
  EXPECT_FALSE(resolve_asset(source, "/patients"));
  EXPECT_TRUE(resolve_asset(source, "/assets/a.js"));

  Resolver corrupt;
  corrupt.fixture.corrupt("/assets/index.css");
  EXPECT_FALSE(corrupt("/assets/index.css"));
  EXPECT_TRUE(corrupt("/"));
  log::reset_sink();
  ASSERT_FALSE(g_logged.empty());
  EXPECT_EQ(g_logged[g_logged.size() - 2], "error: asset not found: /patients");
  EXPECT_EQ(g_logged.back(), "error: asset /assets/index.css could not be decompressed");
}

// An incomplete or non-hex escape stays literal. A valid lead byte followed by a truncated
// sequence gives one U+FFFD ("%E2%82"), and the ASCII after a bad lead byte is kept ("%C3%28"). A
// surrogate, an overlong form or a code point above U+10FFFF gives one U+FFFD per byte.
TEST(PercentDecode, DecodesUtf8AndReplacesWhatIsInvalid) {
  const std::pair<std::string, std::string> cases[] = {
      {"a%20b", "a b"},
      {"%2F", "/"},
      {"%41%42", "AB"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"%C3%28", "\xEF\xBF\xBD("},
      {"%E2%82", "\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // nor is an overlong "/"
      {"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_lossy(in), out) << in;
}

// The extension is matched without regard to case (A.PNG). A name with no extension, or with a dot
// only in a directory name, falls back to octet-stream.
TEST(MediaTypes, ByExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a.js", "text/javascript; charset=utf-8"},
      {"/assets/a.mjs", "text/javascript; charset=utf-8"},
      {"/assets/a.css", "text/css; charset=utf-8"},
      {"/assets/a.wasm", "application/wasm"},
      {"/assets/a.woff2", "font/woff2"},
      {"/favicon.svg", "image/svg+xml"},
      {"/icons/A.PNG", "image/png"},
      {"/manifest.json", "application/json"},
      {"/hero-bg-1.mp4", "video/mp4"},
      {"/resources/plan.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(media_type_for(key), type) << key;
}

// Tags are matched without regard to case. Scripts are excluded only by a real src attribute, not
// by data-src, and a '>' inside a quoted value does not end the tag. Commented-out and
// unterminated scripts are skipped, and a JSON-typed script still counts.
TEST(InlineScripts, FindsOnlyScriptsWithoutSrc) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=module>b()</Script>", {"b()"}},
      {"<script src=/x.js></script><script>c()</script>", {"c()"}},
      {"<script data-x='>' SRC=\"/y.js\"></script>", {}},
      {"<script data-src=\"/y.js\">d()</script>", {"d()"}},
      {"<!-- <script>e()</script> --><script>\n f();\n</script>", {"\n f();\n"}},
      {"<scripts>no</scripts>", {}},
      {"<script>unterminated", {}},
      {"<script type=\"application/json\">{\"a\":1}</script>", {"{\"a\":1}"}},
  };
  for (const auto& [html, expected] : cases) {
    auto found = inline_scripts(html);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), expected) << html;
  }
}

// The table compiled into this build from the real client.
TEST(EmbeddedStore, CarriesTheClientWithItsHashes) {
  // Keys must be sorted. `blob_of_content` keeps the first blob seen for each content, so a later
  // entry with the same bytes must point to that very blob.
  const Store& s = embedded_store();
  ASSERT_TRUE(find(s, "/index.html"));
  EXPECT_TRUE(
      std::is_sorted(s.entries.begin(), s.entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; }));
  std::vector<std::string> expected_hashes;
  std::map<std::string, const unsigned char*> blob_of_content;
  for (const Entry& e : s.entries) {
    auto bytes = decompress(e);
    ASSERT_TRUE(bytes) << e.key;
    // Byte-identical files share one blob.
    auto [it, inserted] = blob_of_content.emplace(*bytes, e.blob);
    EXPECT_EQ(it->second, e.blob) << e.key;
    std::string_view k = e.key;
    // Hashes are expected in table order and only for .js and .mjs files.
    if (k.ends_with(".js") || k.ends_with(".mjs")) expected_hashes.push_back(csp_sha256_source(*bytes));
  }
  EXPECT_EQ(std::vector<std::string>(s.script_hashes.begin(), s.script_hashes.end()), expected_hashes);
  EXPECT_FALSE(expected_hashes.empty());

  auto index = decompress(*find(s, "/index.html"));
  auto inline_sources = document_hashes(s, "/index.html");
  // The look chosen on this device is applied before the first paint, and the offline worker is
  // registered: both run inline, so each must be allowed by its own hash.
  auto scripts = inline_scripts(*index);
  ASSERT_EQ(scripts.size(), 2u) << "the entry document has two inline scripts";
  // `document_hashes` lists the inline hashes in document order, so the i-th hash must match the
  // i-th script found.
  ASSERT_EQ(inline_sources.size(), scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) EXPECT_EQ(inline_sources[i], csp_sha256_source(scripts[i])) << i;
  // Scripts get a nonce placeholder, but styles do not.
  EXPECT_NE(index->find("nonce=\"__NUVO_SCRIPT_NONCE__\""), std::string::npos);
  EXPECT_EQ(index->find("__NUVO_STYLE_NONCE__"), std::string::npos);
  // These files must be present in the embedded table alongside the entry document.
  for (const char* key : {"/sw.js", "/manifest.json", "/favicon.svg", "/robots.txt", "/llms.txt", "/build.json"})
    EXPECT_TRUE(find(s, key)) << key;
}
