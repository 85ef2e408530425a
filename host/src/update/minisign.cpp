/*
 * Parses minisign public keys and signature files with libsodium's Base64 decoder, and checks
 * Ed25519 signatures over downloaded bytes and over the trusted comment. Each file is decoded,
 * split into lines, and cut into fixed-size fields. verify checks the file signature, either over
 * the data or over its BLAKE2b-512 digest, and then checks the global signature.
 * check_signed_version reads the version out of the trusted comment. Every entry point initializes
 * libsodium once per process before doing anything else.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "update/manifest.hpp"
#include "update/messages.hpp"

namespace nuvo::update {
namespace {

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // When sodium_init fails the process aborts; no failure value is returned to the caller.
    if (sodium_init() < 0) std::abort();
  });
}

std::optional<std::string> from_base64(std::string_view text) {
  // Four Base64 characters decode to at most three bytes, and a few bytes of slack are added. For
  // 56 characters the buffer holds 45 bytes, and it is trimmed to the decoded length afterwards.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // No characters are ignored, and `end` must reach the end of the input, so any whitespace or
  // trailing junk rejects the whole text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Lines without their "\n" (and a "\r" before it); a final newline ends the last line
// rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

Result<PublicKey> parse_public_key(std::string_view configured) {
  ensure_sodium();
  if (configured.empty()) return fail(std::string(msg::kNoPublicKey));
  auto file = from_base64(configured);
  if (!file) return fail(std::string(msg::kBadPublicKey));
  auto lines = split_lines(*file);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) return fail(std::string(msg::kBadPublicKey));
  auto raw = from_base64(lines[1]);
  // The 42 bytes are the two-byte algorithm "Ed", then the 8-byte key id, then the 32-byte Ed25519
  // key starting at offset 10.
  if (!raw || raw->size() != 2 + 8 + 32 || raw->compare(0, 2, "Ed") != 0) return fail(std::string(msg::kBadPublicKey));
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  ensure_sodium();
  // `decoded` is declared outside the branch because, when the input was Base64, the line views
  // below point into it.
  std::string decoded;
  if (!starts_with(text, kUntrusted)) {
    // Manifests written by other release tooling carry the file Base64-encoded.
    auto file = from_base64(text);
    if (!file) return fail(std::string(msg::kSignatureNotBase64));
    decoded = std::move(*file);
    text = decoded;
  }
  auto lines = split_lines(text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    return fail(std::string(msg::kSignatureMalformed));
  auto sig = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  if (!sig || !global) return fail(std::string(msg::kSignatureNotBase64));
  // The signature line must decode to 74 bytes (algorithm, 8-byte key id, 64-byte signature), and
  // the global signature line to 64 bytes.
  if (sig->size() != 2 + 8 + 64 || global->size() != 64) return fail(std::string(msg::kSignatureMalformed));

  Signature s;
  std::string_view alg = std::string_view(*sig).substr(0, 2);
  // "ED" marks a prehashed signature; any algorithm bytes other than "ED" or "Ed" fail here.
  if (alg == "ED") s.prehashed = true;
  else if (alg != "Ed") return fail(std::string(msg::kSignatureAlgorithm));
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

Status verify(const PublicKey& key, const Signature& sig, std::string_view data) {
  ensure_sodium();
  // The key ids are compared before any hashing, so a signature made with another key reports
  // kWrongKey rather than a mismatch.
  if (key.key_id != sig.key_id) return fail(std::string(msg::kWrongKey));

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t length = data.size();
  unsigned char digest[crypto_generichash_BYTES_MAX];
  if (sig.prehashed) {
    // For "ED" the signed message is the 64-byte BLAKE2b digest of the data, so the pointer and
    // length are switched over to the digest.
    crypto_generichash(digest, sizeof digest, bytes, length, nullptr, 0);
    bytes = digest;
    length = sizeof digest;
  }
  if (crypto_sign_verify_detached(sig.signature.data(), bytes, length, key.key.data()) != 0)
    return fail(std::string(msg::kSignatureMismatch));

  // The trusted comment is checked only after the file signature has passed.
  return verify_trusted_comment(key, sig);
}

Status verify_trusted_comment(const PublicKey& key, const Signature& sig) {
  ensure_sodium();
  if (key.key_id != sig.key_id) return fail(std::string(msg::kWrongKey));
  // The global signature covers the 64 raw signature bytes followed directly by the comment text,
  // with nothing in between.
  std::string global(sig.signature.begin(), sig.signature.end());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0)
    return fail(std::string(msg::kTrustedCommentMismatch));
  return ok();
}

Status check_signed_version(std::string_view comment, std::string_view offered, std::string_view current,
                            bool allow_downgrades) {
  constexpr std::string_view kKey = "version:";
  std::optional<std::string_view> named;
  int count = 0;
  // Fields are separated by spaces or tabs ("version:1.2.0 file:nuvo.tar.gz").
  while (!comment.empty()) {
    std::size_t end = comment.find_first_of(" \t");
    std::string_view field = comment.substr(0, end);
    if (field.substr(0, kKey.size()) == kKey) {
      named = field.substr(kKey.size());
      ++count;
    }
    // Two separators in a row produce an empty field that matches nothing, so "version:1.2.0  x"
    // still gives a count of 1.
    comment = end == std::string_view::npos ? std::string_view{} : comment.substr(end + 1);
  }
  // Zero "version:" fields, two of them, or a value that does not parse all leave signed_version
  // empty.
  auto signed_version = named && count == 1 ? parse_semver(*named) : std::nullopt;
  if (!signed_version) return fail(std::string(msg::kSignatureNoVersion));
  auto offer = parse_semver(offered);
  // Besides compare, the build fields must also match, so an offer that differs from the signed
  // version only in build metadata is refused.
  if (!offer || compare(*signed_version, *offer) != 0 || signed_version->build != offer->build)
    return fail(msg::signed_other_version(signed_version->to_string(), offered));
  auto running = parse_semver(current);
  if (!running || !is_offered(*signed_version, *running, allow_downgrades))
    return fail(msg::signed_version_not_newer(signed_version->to_string(), current));
  return ok();
}

Status verify_minisign(std::string_view configured_key, std::string_view signature_text, std::string_view data) {
  auto key = parse_public_key(configured_key);
  if (!key) return Failure{key.error()};
  auto sig = parse_signature(signature_text);
  if (!sig) return Failure{sig.error()};
  return verify(*key, *sig, data);
}

}  // namespace nuvo::update
