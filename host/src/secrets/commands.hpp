// The page's way to what must not sit in web storage: each session realm's refresh token
// in the keyring, and sealing of the text the page keeps on disk under a key that also
// lives there. Only the app's own page reaches them (the dispatcher checks the caller).
#pragma once
#include <memory>

#include "bridge/commands.hpp"
#include "secrets/keyring.hpp"

namespace nuvo::secrets {

// Answers, each with "available": false (and nothing else done) when no keyring is
// reachable:
//   session_token_read {realm}          -> {available, token: string or null}
//   session_token_write {realm, token}  -> {available}
//   session_token_delete {realm}        -> {available}
//   local_seal {text}                   -> {available, sealed}
//   local_open {sealed}                 -> {available, text}; refused when the entry
//                                          cannot be opened with this computer's key
void provide_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<Keyring> keyring);

inline constexpr std::string_view kCannotOpen = "This entry cannot be opened on this computer.";

}  // namespace nuvo::secrets
