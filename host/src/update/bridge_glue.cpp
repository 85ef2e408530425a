#include "update/bridge_glue.hpp"

#include <optional>
#include <string>
#include <utility>

#include "update/commands.hpp"

namespace nuvo::update {
namespace {

using bridge::Reply;
using bridge::Respond;
using nlohmann::json;

using Blocking = Result<json> (*)(Updater&, const json& args, const EventSink& events);

Result<json> check(Updater& u, const json& args, const EventSink&) { return check_command(u, args); }
Result<json> install(Updater& u, const json& args, const EventSink&) { return install_command(u, args); }

// The event name a call wants its download events under: nothing when it named none, a
// failure text when the name cannot be an event name.
Result<std::optional<std::string>> event_channel(const json& args) {
  auto it = args.find("onEvent");
  if (it == args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string() || !bridge::is_valid_event_name(it->get_ref<const std::string&>()))
    return fail("The argument \"onEvent\" must be an event name (letters, digits, \"-\", \"/\", \":\" and \"_\").");
  return std::optional<std::string>{it->get<std::string>()};
}

void provide_blocking(bridge::Dispatcher& d, std::string command, std::shared_ptr<Updater> updater, Blocking work,
                      bool with_events) {
  Services& services = d.services();
  d.provide(std::move(command), [&services, updater, work, with_events](const json& args, Respond respond) {
    Result<std::optional<std::string>> channel = std::optional<std::string>{};
    if (with_events) channel = event_channel(args);
    if (!channel) return respond(Reply::failure(channel.error()));
    auto not_started =
        services.run_in_background([&services, updater, work, args, channel = *channel, respond](const Post& post) {
          // `services` is touched only inside posted tasks, which run on the main thread
          // while the window (and so the platform) is still there.
          EventSink sink;
          if (channel)
            sink = [&services, &post, name = *channel](const json& event) {
              post([&services, name, event] { services.deliver_event(name, event); });
            };
          auto result = work(*updater, args, sink);
          Reply reply = result ? Reply::of(std::move(*result)) : Reply::failure(result.error());
          post([respond, reply = std::move(reply)] { respond(reply); });
        });
    if (not_started) respond(Reply::failure("The update could not be started (" + *not_started + ")."));
  });
}

}  // namespace

void provide_commands(bridge::Dispatcher& d, std::shared_ptr<Updater> updater) {
  provide_blocking(d, "updater.check", updater, &check, false);
  provide_blocking(d, "updater.download", updater, &download_command, true);
  provide_blocking(d, "updater.install", updater, &install, false);
  provide_blocking(d, "updater.download_and_install", updater, &download_and_install_command, true);

  // Only a table lookup: answered at once on the main thread.
  d.provide("resources.close", [&d, updater](const json& args, Respond respond) {
    auto closed = close_command(*updater, args);
    if (closed) return respond(Reply::of(std::move(*closed)));
    d.builtin("resources.close", args, std::move(respond));
  });
}

}  // namespace nuvo::update
