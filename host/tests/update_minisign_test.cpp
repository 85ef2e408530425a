/*
 * Tests the minisign check used for updates, using fixture files. verify_minisign takes a public
 * key, a signature file and the signed bytes, and returns success or a message from msg. The
 * helpers read fixtures, convert to and from Base64 with libsodium's original alphabet, and
 * rewrite one line or the key id bytes of a real signature file, so each failure case starts from
 * a valid file. A second test reads the trusted comment and the form through parse_signature. A
 * third checks check_signed_version against signed comments, offered and current versions, and the
 * downgrade switch.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>

#include "update/messages.hpp"
#include "update/minisign.hpp"

namespace {

using namespace nuvo::update;

std::string fixture(const char* name) {
  // The fixture directory comes from the build-time NUVO_UPDATE_FIXTURES macro, and the file is
  // read as binary so its bytes are compared unchanged.
  std::ifstream in(std::string(NUVO_UPDATE_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the terminating NUL that sodium_bin2base64 writes, so it is dropped;
  // for example, 3 bytes encode to 4 characters plus the NUL.
  out.resize(out.size() - 1);
  return out;
}

std::string unb64(std::string_view text) {
  // Decoded bytes never outnumber the Base64 characters, so a buffer of text.size() is large
  // enough, and the buffer is then cut to the n bytes that were produced.
  std::string out(text.size(), '\0');
  std::size_t n = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &n,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(n);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  // getline removes the '\n' but keeps any '\r', so a CRLF file keeps its carriage returns in the
  // lines.
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  // Every line, including the last, gets a '\n', so rewritten files always end with a newline.
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The signature file with one line replaced.
std::string with_line(const std::string& sig, std::size_t index, std::string line) {
  auto lines = lines_of(sig);
  lines.at(index) = std::move(line);
  return join(lines);
}

// The signature line with its key id bytes swapped for another key's.
std::string with_key_id_of(const std::string& sig, const std::string& other_sig) {
  std::string raw = unb64(lines_of(sig)[1]);
  std::string other = unb64(lines_of(other_sig)[1]);
  raw.replace(2, 8, other.substr(2, 8));
  return with_line(sig, 1, b64(raw));
}

// Public key, signature file, signed bytes, and "" for success or the failure text.
struct Case {
  const char* name;
  std::string key;
  std::string signature;
  std::string data;
  // Empty means verify_minisign must succeed; otherwise this is the exact error text expected.
  std::string expect;
};

TEST(UpdateMinisign, VerifiesRealSignaturesAndRefusesEveryFault) {
  // Made with Debian's minisign 0.11: both forms, and a signature by a second key.
  const std::string key = b64(fixture("signer.pub"));
  const std::string other_key = b64(fixture("other.pub"));
  const std::string data = fixture("payload.bin");
  const std::string prehashed = fixture("prehashed.minisig");
  const std::string legacy = fixture("legacy.minisig");
  const std::string by_other = fixture("other-key.minisig");
  std::string crlf;
  // Builds a copy of the prehashed file in which every '\n' becomes "\r\n".
  for (char c : prehashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  // Both "another key under our key id" and "legacy marked prehashed" keep a well-formed file
  // whose bytes no longer verify, so they expect kSignatureMismatch rather than kWrongKey or a
  // parse error.
  const Case cases[] = {
      {"prehashed", key, prehashed, data, ""},
      {"legacy", key, legacy, data, ""},
      {"signature file as Base64", key, b64(prehashed), data, ""},
      {"CRLF line ends", key, crlf, data, ""},
      {"no final newline", key, prehashed.substr(0, prehashed.size() - 1), data, ""},
      {"tampered data, prehashed", key, prehashed, data + "x", std::string(msg::kSignatureMismatch)},
      {"tampered data, legacy", key, legacy, std::string("M").append(data, 1), std::string(msg::kSignatureMismatch)},
      {"empty data", key, prehashed, "", std::string(msg::kSignatureMismatch)},
      {"signed by another key", key, by_other, data, std::string(msg::kWrongKey)},
      {"verified with another key", other_key, prehashed, data, std::string(msg::kWrongKey)},
      {"another key under our key id", key, with_key_id_of(by_other, prehashed), data,
       std::string(msg::kSignatureMismatch)},
      {"trusted comment edited", key, with_line(prehashed, 2, "trusted comment: timestamp:1865584000"), data,
       std::string(msg::kTrustedCommentMismatch)},
      {"legacy marked prehashed", key, with_line(legacy, 1, "RU" + lines_of(legacy)[1].substr(2)), data,
       std::string(msg::kSignatureMismatch)},
      {"signature line not Base64", key, with_line(prehashed, 1, "RUSK!!" + lines_of(prehashed)[1].substr(6)), data,
       std::string(msg::kSignatureNotBase64)},
      {"global signature not Base64", key, with_line(prehashed, 3, "%%%"), data, std::string(msg::kSignatureNotBase64)},
      {"neither text nor Base64", key, "not a signature", data, std::string(msg::kSignatureNotBase64)},
      {"truncated file", key, join({lines_of(prehashed)[0], lines_of(prehashed)[1]}), data,
       std::string(msg::kSignatureMalformed)},
      {"short signature line", key, with_line(prehashed, 1, b64("EDshort")), data,
       std::string(msg::kSignatureMalformed)},
      {"no trusted comment prefix", key, with_line(prehashed, 2, "timestamp:1765584000"), data,
       std::string(msg::kSignatureMalformed)},
      {"unknown algorithm", key, with_line(prehashed, 1, b64("Xx" + unb64(lines_of(prehashed)[1]).substr(2))), data,
       std::string(msg::kSignatureAlgorithm)},
      {"no key configured", "", prehashed, data, std::string(msg::kNoPublicKey)},
      {"key not Base64", "not base64!", prehashed, data, std::string(msg::kBadPublicKey)},
      {"key is the bare key line", lines_of(fixture("signer.pub"))[1], prehashed, data,
       std::string(msg::kBadPublicKey)},
      {"key file without comment", b64(lines_of(fixture("signer.pub"))[1] + "\n"), prehashed, data,
       std::string(msg::kBadPublicKey)},
  };
  // The configured key is the Base64 of the whole .pub file, comment line included, not the bare
  // key line.
  ASSERT_EQ(key.size(), 152u);  // the configured form's documented length
  for (const Case& c : cases) {
    Status s = verify_minisign(c.key, c.signature, c.data);
    // A success prints as "verified", so it can never equal an expected failure text.
    if (c.expect.empty()) EXPECT_TRUE(s) << c.name << ": " << s.error();
    else EXPECT_EQ(s ? std::string("verified") : s.error(), c.expect) << c.name;
  }
}

TEST(UpdateMinisign, ReadsTheTrustedCommentAndForm) {
  auto pre = parse_signature(fixture("prehashed.minisig"));
  auto leg = parse_signature(fixture("legacy.minisig"));
  ASSERT_TRUE(pre && leg);
  EXPECT_TRUE(pre->prehashed);
  EXPECT_FALSE(leg->prehashed);
  // The stored comment has lost its "trusted comment: " prefix, and its tab separators are kept.
  EXPECT_EQ(pre->trusted_comment, "timestamp:1765584000\tfile:payload.bin\thashed");
}

}  // namespace

TEST(UpdateMinisign, TheSignedVersionMustBeTheOfferedOneAndNewer) {
  struct Case {
    std::string comment, offered, current;
    bool allow_downgrades;
    std::string expect;  // empty: accepted
  };
  // Expected whenever the comment lacks exactly one full three-part version field: absent, empty,
  // two-part, attached to another word, or given twice.
  const std::string none(msg::kSignatureNoVersion);
  const Case cases[] = {
      {"version:1.2.0 file:nuvo-desktop_1.2.0_linux-x86_64-dir.tar.gz", "1.2.0", "1.1.1", false, ""},
      {"timestamp:1700000000\tfile:a.tar.gz\tversion:1.2.0", "1.2.0", "1.1.1", false, ""},
      {"version:v1.2.0", "1.2.0", "1.1.1", false, ""},
      {"version:1.0.0 file:old.tar.gz", "1.3.0", "1.1.1", false, msg::signed_other_version("1.0.0", "1.3.0")},
      {"version:1.2.0-rc.1", "1.2.0", "1.1.1", false, msg::signed_other_version("1.2.0-rc.1", "1.2.0")},
      {"version:1.1.1", "1.1.1", "1.1.1", false, msg::signed_version_not_newer("1.1.1", "1.1.1")},
      {"version:1.0.0", "1.0.0", "1.1.1", false, msg::signed_version_not_newer("1.0.0", "1.1.1")},
      {"version:1.0.0", "1.0.0", "1.1.1", true, ""},
      {"timestamp:1700000000\tfile:a.tar.gz\thashed", "1.2.0", "1.1.1", false, none},
      {"", "1.2.0", "1.1.1", false, none},
      {"version:", "1.2.0", "1.1.1", false, none},
      {"version:1.2", "1.2.0", "1.1.1", false, none},
      {"myversion:1.2.0", "1.2.0", "1.1.1", false, none},
      {"version:1.2.0 version:1.3.0", "1.2.0", "1.1.1", false, none},
  };
  for (const auto& c : cases) {
    Status s = check_signed_version(c.comment, c.offered, c.current, c.allow_downgrades);
    // Success maps to "", which matches the cases where expect is empty.
    EXPECT_EQ(s ? "" : s.error(), c.expect) << c.comment;
  }
}
