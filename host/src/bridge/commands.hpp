// The native commands behind the bridge, and the one entry point that checks a call
// against the permission set before anything runs.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.hpp"
#include "app/services.hpp"
#include "bridge/permissions.hpp"
#include "bridge/protocol.hpp"

namespace nuvo::bridge {

inline constexpr std::string_view kOnlyWebAddresses = "Only http and https URLs can be opened.";

// open_external_url's rule: the opener's command line, or nothing when the address is
// refused. The scheme test ignores ASCII case; the address goes on exactly as received.
std::optional<std::vector<std::string>> external_url_command(std::string_view url);

using Respond = std::function<void(const Reply&)>;

// A command another part of the host answers (the update channel's, for one). It is
// called only after the permission check, with the call's argument object.
using CommandHandler = std::function<void(const nlohmann::json& args, Respond respond)>;

class Dispatcher {
 public:
  Dispatcher(const AppContext& context, Services& services) : context_(context), services_(services) {}

  // One message from the page. `respond` gets the reply text exactly once, at once or
  // (for commands that wait on a child) later on the main thread.
  void handle(const Caller& caller, std::string_view message, std::function<void(std::string)> respond);

  // A parsed call; refused before anything runs unless the caller holds the command.
  void call(const Caller& caller, const Request& request, Respond respond);

  // Takes over a command name; it still runs only if the permission set grants it.
  void provide(std::string command, CommandHandler handler) { provided_[std::move(command)] = std::move(handler); }
  // The host's own answer to a command, for a provider that answers only part of it
  // (the permission check has already been passed).
  void builtin(std::string_view command, const nlohmann::json& args, Respond respond);

  const AppContext& context() const { return context_; }
  Services& services() { return services_; }
  // Children started through "shell.spawn" that have not exited: the only ids
  // "shell.kill" accepts.
  std::set<std::uint32_t>& spawned() { return spawned_; }

 private:
  const AppContext& context_;
  Services& services_;
  std::set<std::uint32_t> spawned_;
  std::map<std::string, CommandHandler, std::less<>> provided_;
};

}  // namespace nuvo::bridge
