// The operating system's keyring as the core sees it. The one backend speaks to the
// Secret Service over D-Bus; unit tests use a map. Every answer comes back on the main
// thread, possibly later (the keyring may ask the user to unlock it first).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nuvo::secrets {

struct KeyringAnswer {
  // False when no keyring could be reached, or it refused (locked and left locked): the
  // caller then keeps what it has in memory only.
  bool reached = true;
  std::optional<std::string> value;  // lookups: the stored secret, when there is one
  std::string error;                 // the system's text when not reached
};

using KeyringDone = std::function<void(KeyringAnswer)>;

class Keyring {
 public:
  virtual ~Keyring() = default;
  // `item` names one secret of this application; a second store replaces the first.
  virtual void lookup(std::string_view item, KeyringDone done) = 0;
  virtual void store(std::string_view item, std::string_view label, std::string secret, KeyringDone done) = 0;
  virtual void clear(std::string_view item, KeyringDone done) = 0;
};

}  // namespace nuvo::secrets
