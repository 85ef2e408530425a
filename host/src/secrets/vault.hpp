// Sealing text the page keeps on disk (editor stashes, the offline outbox): secretbox
// under a key that lives in the keyring, never beside the data it protects.
#pragma once
#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nuvo::secrets {

// Every sealed text starts with this, so a reader can tell a sealed entry from one
// written in the clear by an older version.
inline constexpr std::string_view kSealedPrefix = "nuvo-sealed:1:";

class VaultKey {
 public:
  // A fresh key from the system's CSPRNG.
  static VaultKey generate();
  // The key from its keyring form (Base64); nothing when the text is not a key.
  static std::optional<VaultKey> from_text(std::string_view text);

  VaultKey(const VaultKey&) = default;
  VaultKey& operator=(const VaultKey&) = default;
  ~VaultKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

  std::string to_text() const;
  const unsigned char* data() const { return bytes_.data(); }

 private:
  VaultKey() = default;
  std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_{};
};

// kSealedPrefix + Base64(nonce || secretbox(text)), a new random nonce each time.
std::string seal(const VaultKey& key, std::string_view text);

// The text, or nothing when the entry is not sealed text, was altered, or was sealed
// under another key (the three look the same from here, on purpose).
std::optional<std::string> open(const VaultKey& key, std::string_view sealed);

}  // namespace nuvo::secrets
