// The keyring backend: the Secret Service (libsecret) on the session bus. Neutral header:
// the rest of the host sees only the core's Keyring.
#pragma once
#include <memory>
#include <string_view>

#include "secrets/keyring.hpp"

namespace nuvo::platform {

// Items are stored under this application's identifier, in the user's default
// collection. Answers arrive on the main loop.
std::shared_ptr<secrets::Keyring> secret_service_keyring(std::string_view application);

}  // namespace nuvo::platform
