/*
 * Tests the Content-Security-Policy text: config::content_security_policy builds it from build
 * settings, and parse_policy and serialize_policy convert between text and directive lists.
 * apply_document_policy fills nonce placeholders in a document in place and returns the header,
 * adding 'self', nonces, global hashes and inline hashes to the matching directives. Nonces come
 * from an injected generator, so the tests fix them.
 */
#include <gtest/gtest.h>

#include "app/config.hpp"
#include "store/csp.hpp"

using namespace nuvo;
using namespace nuvo::store;

namespace {
std::uint64_t g_next = 0;
// A predictable nonce source: setting g_next to 41 before a call makes the first nonce "42".
std::string sequential() { return std::to_string(++g_next); }

std::vector<std::string> names(const Policy& p) {
  std::vector<std::string> out;
  for (const auto& d : p) out.push_back(d.name);
  return out;
}
const Directive& get(const Policy& p, std::string_view name) {
  for (const auto& d : p)
    if (d.name == name) return d;
  // Throws so a missing directive fails the test with its name, rather than reading past the list.
  throw std::runtime_error("no directive " + std::string(name));
}
}  // namespace

TEST(ConfiguredPolicy, KeepsTheDirectiveOrderAndBuildValues) {
  // The first field is the service origin and the last turns the local model server on.
  config::BuildSettings local{
      "http://127.0.0.1:8787", "https://fonts.example", "https://files.example", "speech.example", false, true};
  Policy p = parse_policy(config::content_security_policy(local));
  EXPECT_EQ(names(p), (std::vector<std::string>{"default-src", "img-src", "media-src", "connect-src", "script-src",
                                                "style-src", "font-src", "object-src", "base-uri", "form-action"}));
  // The local model server's fixed origin comes right after 'self'. The service origin is paired
  // with its socket form (http gives ws), and the bare speech host gets both https and wss.
  EXPECT_EQ(get(p, "connect-src").sources,
            (std::vector<std::string>{"'self'", "http://127.0.0.1:8765", "http://127.0.0.1:8787", "ws://127.0.0.1:8787",
                                      "https://speech.example", "wss://speech.example"}));
  EXPECT_EQ(get(p, "script-src").sources, (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'"}));
  EXPECT_EQ(get(p, "style-src").sources,
            (std::vector<std::string>{"'self'", "'unsafe-inline'", "https://fonts.example"}));
  EXPECT_EQ(get(p, "font-src").sources, (std::vector<std::string>{"'self'", "data:", "https://files.example"}));

  config::BuildSettings remote = local;
  remote.service_origin = "https://api.nuvo.example";
  auto connect = get(parse_policy(config::content_security_policy(remote)), "connect-src").sources;
  // Positions 2 and 3 follow 'self' and the model server origin; an https service origin pairs
  // with wss.
  EXPECT_EQ(connect[2], "https://api.nuvo.example");
  EXPECT_EQ(connect[3], "wss://api.nuvo.example");
}

// No remote image host, no plugins, no moved base address, no forms posted away; the
// local model server's plain-http origin only where one is shipped.
TEST(ConfiguredPolicy, IsNarrowWhereThePageNeedsNothing) {
  config::BuildSettings with_model{
      "https://api.nuvo.example", "https://fonts.example", "https://files.example", "speech.example", false, true};
  config::BuildSettings without_model = with_model;
  without_model.local_model = false;
  for (const auto& settings : {with_model, without_model}) {
    Policy p = parse_policy(config::content_security_policy(settings));
    EXPECT_EQ(get(p, "img-src").sources, (std::vector<std::string>{"'self'", "data:", "blob:"}));
    EXPECT_EQ(get(p, "object-src").sources, (std::vector<std::string>{"'none'"}));
    EXPECT_EQ(get(p, "base-uri").sources, (std::vector<std::string>{"'none'"}));
    EXPECT_EQ(get(p, "form-action").sources, (std::vector<std::string>{"'self'"}));
    for (const auto& d : p)
      for (const auto& source : d.sources) {
        // Rejects bare scheme and wildcard sources, which would allow any host.
        EXPECT_NE(source, "https:") << d.name << ": any https host";
        EXPECT_NE(source, "*") << d.name;
        if (!settings.local_model) {
          EXPECT_EQ(source.find(":8765"), std::string::npos) << d.name;
        }
      }
  }
  EXPECT_EQ(config::content_security_policy(without_model),
            "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; "
            "connect-src 'self' https://api.nuvo.example wss://api.nuvo.example https://speech.example "
            "wss://speech.example; script-src 'self' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline' https://fonts.example; font-src 'self' data: https://files.example; "
            "object-src 'none'; base-uri 'none'; form-action 'self'");
}

TEST(DocumentPolicy, OneNoncePerPlaceholderThenGlobalThenDocumentHashes) {
  const Policy configured =
      parse_policy("default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline' https://f");
  std::string doc =
      "<script nonce=\"__NUVO_SCRIPT_NONCE__\" src=a></script><script nonce=\"__NUVO_SCRIPT_NONCE__\" src=b>";
  std::vector<std::string_view> global = {"'sha256-g1'", "'sha256-g2'"};
  std::vector<std::string_view> inline_hashes = {"'sha256-i1'"};
  g_next = 41;
  // doc is rewritten in place; the return value is the header text.
  std::string header = apply_document_policy(doc, configured, global, inline_hashes, &sequential);

  EXPECT_EQ(doc, "<script nonce=\"42\" src=a></script><script nonce=\"43\" src=b>");
  // The configured sources come first, then one nonce per placeholder in document order, then
  // global and inline hashes. 'self' is already present, so it is not added twice.
  EXPECT_EQ(header,
            "default-src 'self'; "
            "script-src 'self' 'unsafe-inline' 'nonce-42' 'nonce-43' 'sha256-g1' 'sha256-g2' 'sha256-i1'; "
            "style-src 'self' 'unsafe-inline' https://f");
}

TEST(DocumentPolicy, StyleSourcesChangeOnlyWithAStylePlaceholder) {
  struct Case {
    std::string policy, doc, header;
  };
  const Case cases[] = {
      // No placeholders and no hashes: the configured policy as it stands.
      {"default-src 'self'; style-src 'unsafe-inline'", "<p>", "default-src 'self'; style-src 'unsafe-inline'"},
      // A style placeholder: 'self' is made sure of, then the nonce.
      {"style-src 'unsafe-inline'", "<style nonce=\"__NUVO_STYLE_NONCE__\">",
       "style-src 'self' 'unsafe-inline' 'nonce-1'"},
      // Missing directives are created.
      {"default-src 'none'", "<script nonce=\"__NUVO_SCRIPT_NONCE__\">",
       "default-src 'none'; script-src 'self' 'nonce-1'"},
  };
  for (const auto& c : cases) {
    std::string doc = c.doc;
    // Reset for each case, so every case's first nonce is "1".
    g_next = 0;
    EXPECT_EQ(apply_document_policy(doc, parse_policy(c.policy), {}, {}, &sequential), c.header) << c.policy;
  }
}

TEST(DocumentPolicy, HashesAloneStillAddSelf) {
  std::string doc = "<p>";
  std::vector<std::string_view> global = {"'sha256-g'"};
  // There is no placeholder, but the hash alone still puts 'self' in front.
  EXPECT_EQ(apply_document_policy(doc, parse_policy("script-src 'unsafe-inline'"), global, {}, &sequential),
            "script-src 'self' 'unsafe-inline' 'sha256-g'");
}

TEST(PolicyText, ParseAndSerializeRoundTrip) {
  Policy p = parse_policy("  default-src  'self' ;; img-src 'self' data:;default-src 'none'  ");
  // Extra spaces and empty segments are dropped, and the first default-src wins over the later
  // one.
  EXPECT_EQ(serialize_policy(p), "default-src 'self'; img-src 'self' data:");
}
