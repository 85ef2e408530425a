// minisign signatures (Ed25519): the configured public key, the signature file an update
// carries, and the check of downloaded bytes against both.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/result.hpp"

namespace nuvo::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The configured form: Base64 of the two-line public key file ("untrusted comment: ..."
// then the key line).
Result<PublicKey> parse_public_key(std::string_view configured);

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file, not the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// The four-line signature file, as its text or as Base64 of that text.
Result<Signature> parse_signature(std::string_view text);

// Both the file's signature and the trusted comment's must verify under `key`.
Status verify(const PublicKey& key, const Signature& signature, std::string_view data);

// Only the trusted comment (signed by the key, with the file's signature): it can be
// trusted before the file has been downloaded.
Status verify_trusted_comment(const PublicKey& key, const Signature& signature);

// The manifest is not signed, so what it says about an archive's version is taken only
// where the signature says the same: the release signs "version:X.Y.Z" into the trusted
// comment. Refuses a comment naming no version (or more than one), a version other than
// the offered one, and one not newer than the running program's (unless downgrades are
// allowed, as the offer itself then is).
Status check_signed_version(std::string_view trusted_comment, std::string_view offered, std::string_view current,
                            bool allow_downgrades);

// parse_public_key + parse_signature + verify.
Status verify_minisign(std::string_view configured_key, std::string_view signature_text, std::string_view data);

}  // namespace nuvo::update
