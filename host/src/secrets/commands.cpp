#include "secrets/commands.hpp"

#include <array>
#include <utility>
#include <vector>

#include "secrets/vault.hpp"
#include "util/log.hpp"

namespace nuvo::secrets {
namespace {

using bridge::Reply;
using bridge::Respond;
using nlohmann::json;

constexpr std::array kRealms = {std::string_view("clinician"), std::string_view("admin"), std::string_view("client")};
constexpr std::string_view kKeyItem = "local-key";
constexpr std::size_t kMaxTokenBytes = 16 * 1024;

json unavailable() { return {{"available", false}}; }

// A string argument, or the refusal text.
std::optional<std::string> string_arg(const json& args, std::string_view command, std::string_view name,
                                      const Respond& respond) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    respond(Reply::failure("Argument \"" + std::string(name) + "\" of " + std::string(command) + " must be a string."));
    return std::nullopt;
  }
  return it->get<std::string>();
}

// The keyring item of a realm's refresh token; nothing (and the call refused) for any
// other realm, so a page cannot read or overwrite an item of its choosing.
std::optional<std::string> realm_item(const json& args, std::string_view command, const Respond& respond) {
  auto realm = string_arg(args, command, "realm", respond);
  if (!realm) return std::nullopt;
  for (auto known : kRealms)
    if (*realm == known) return "refresh-token:" + *realm;
  respond(Reply::failure("Argument \"realm\" of " + std::string(command) +
                         " must be \"clinician\", \"admin\" or \"client\"."));
  return std::nullopt;
}

// A keyring that cannot be reached is said once in the host's log, not at every call.
void note_unreached(const KeyringAnswer& answer) {
  static bool said = false;
  if (said) return;
  said = true;
  log::error("no keyring could be reached (" + answer.error + "); sessions and local drafts stay in memory");
}

// The sealing key, read from the keyring once (or made and stored there the first time)
// and then held for the program's life. Callers who ask while it is being fetched wait
// for the same answer instead of racing to create two keys.
class KeyHolder {
 public:
  using Ready = std::function<void(const VaultKey*)>;
  explicit KeyHolder(std::shared_ptr<Keyring> keyring) : keyring_(std::move(keyring)) {}

  void with_key(Ready ready) {
    if (key_) return ready(&*key_);
    waiting_.push_back(std::move(ready));
    if (waiting_.size() > 1) return;
    keyring_->lookup(kKeyItem, [this](KeyringAnswer answer) {
      if (!answer.reached) return finish(answer);
      if (answer.value)
        if (auto key = VaultKey::from_text(*answer.value)) {
          key_ = std::move(*key);
          return finish(answer);
        }
      // None yet (or an unreadable one, whose entries are lost to us either way): make one.
      auto fresh = VaultKey::generate();
      keyring_->store(kKeyItem, "Nuvo local data key", fresh.to_text(), [this, fresh](KeyringAnswer stored) {
        if (stored.reached) key_ = fresh;
        finish(stored);
      });
    });
  }

 private:
  void finish(const KeyringAnswer& answer) {
    if (!answer.reached) note_unreached(answer);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& ready : waiting) ready(key_ ? &*key_ : nullptr);
  }

  std::shared_ptr<Keyring> keyring_;
  std::optional<VaultKey> key_;
  std::vector<Ready> waiting_;
};

}  // namespace

void provide_commands(bridge::Dispatcher& d, std::shared_ptr<Keyring> keyring) {
  d.provide("session_token_read", [keyring](const json& args, Respond respond) {
    auto item = realm_item(args, "session_token_read", respond);
    if (!item) return;
    keyring->lookup(*item, [respond](KeyringAnswer answer) {
      if (!answer.reached) return note_unreached(answer), respond(Reply::of(unavailable()));
      respond(Reply::of({{"available", true}, {"token", answer.value ? json(*answer.value) : json(nullptr)}}));
    });
  });

  d.provide("session_token_write", [keyring](const json& args, Respond respond) {
    auto item = realm_item(args, "session_token_write", respond);
    if (!item) return;
    auto token = string_arg(args, "session_token_write", "token", respond);
    if (!token) return;
    if (token->empty() || token->size() > kMaxTokenBytes)
      return respond(Reply::failure("A session token must be between 1 and 16384 bytes."));
    std::string label = "Nuvo session (" + item->substr(item->find(':') + 1) + ")";
    keyring->store(*item, label, std::move(*token), [respond](KeyringAnswer answer) {
      if (!answer.reached) note_unreached(answer);
      respond(Reply::of({{"available", answer.reached}}));
    });
  });

  d.provide("session_token_delete", [keyring](const json& args, Respond respond) {
    auto item = realm_item(args, "session_token_delete", respond);
    if (!item) return;
    keyring->clear(*item, [respond](KeyringAnswer answer) {
      if (!answer.reached) note_unreached(answer);
      respond(Reply::of({{"available", answer.reached}}));
    });
  });

  auto holder = std::make_shared<KeyHolder>(keyring);
  d.provide("local_seal", [holder](const json& args, Respond respond) {
    auto text = string_arg(args, "local_seal", "text", respond);
    if (!text) return;
    holder->with_key([respond, text = std::move(*text)](const VaultKey* key) {
      if (!key) return respond(Reply::of(unavailable()));
      respond(Reply::of({{"available", true}, {"sealed", seal(*key, text)}}));
    });
  });

  d.provide("local_open", [holder](const json& args, Respond respond) {
    auto sealed = string_arg(args, "local_open", "sealed", respond);
    if (!sealed) return;
    holder->with_key([respond, sealed = std::move(*sealed)](const VaultKey* key) {
      if (!key) return respond(Reply::of(unavailable()));
      auto text = open(*key, sealed);
      if (!text) return respond(Reply::failure(std::string(kCannotOpen)));
      respond(Reply::of({{"available", true}, {"text", std::move(*text)}}));
    });
  });
}

}  // namespace nuvo::secrets
