/*
 * Implements VaultKey and seal/open on libsodium's secretbox. A key travels to and from the
 * keyring as Base64 text, and from_text accepts only text that decodes to exactly
 * crypto_secretbox_KEYBYTES bytes. seal draws a fresh random nonce and writes the prefix followed
 * by Base64 of nonce, MAC and ciphertext; open undoes those steps in reverse and refuses at the
 * first mismatch. generate, seal and open call ensure_sodium first.
 */
#include "secrets/vault.hpp"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace nuvo::secrets {
namespace {

// std::call_once makes concurrent first callers run sodium_init only once; later calls return at
// once.
void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without an entropy source every nonce would be guessable; refusing to run is safer.
    if (sodium_init() < 0) std::abort();
  });
}

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

std::string to_base64(const unsigned char* bytes, std::size_t size) {
  // ENCODED_LEN counts the trailing NUL, so 32 key bytes need 44 characters plus one.
  std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, kVariant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Room for the decoded bytes: 44 characters give a 36-byte buffer, of which 32 are filled.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // With no ignored characters, end must reach the text's last character, so trailing junk after
  // valid Base64 makes the whole text rejected.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end, kVariant) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

VaultKey VaultKey::generate() {
  ensure_sodium();
  VaultKey key;
  crypto_secretbox_keygen(key.bytes_.data());
  return key;
}

std::optional<VaultKey> VaultKey::from_text(std::string_view text) {
  auto bytes = from_base64(text);
  if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) return std::nullopt;
  VaultKey key;
  std::copy(bytes->begin(), bytes->end(), key.bytes_.begin());
  // The decoded copy is wiped once the key holds the bytes.
  sodium_memzero(bytes->data(), bytes->size());
  return key;
}

std::string VaultKey::to_text() const { return to_base64(bytes_.data(), bytes_.size()); }

std::string seal(const VaultKey& key, std::string_view text) {
  ensure_sodium();
  // Layout is nonce, then MAC and ciphertext: a 5-byte text gives 24 + 16 + 5 = 45 bytes.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), box.data(), key.data());
  return std::string(kSealedPrefix) + to_base64(box.data(), box.size());
}

std::optional<std::string> open(const VaultKey& key, std::string_view sealed) {
  ensure_sodium();
  if (sealed.substr(0, kSealedPrefix.size()) != kSealedPrefix) return std::nullopt;
  auto box = from_base64(sealed.substr(kSealedPrefix.size()));
  // Checked before the subtraction below, which would otherwise wrap around for a short box.
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  std::string text(box->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()),
                                 box->data() + crypto_secretbox_NONCEBYTES, box->size() - crypto_secretbox_NONCEBYTES,
                                 box->data(), key.data()) != 0)
    return std::nullopt;
  return text;
}

}  // namespace nuvo::secrets
