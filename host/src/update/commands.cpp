/*
 * Turns each update command's JSON arguments into a call on the Updater, and turns its result back
 * into JSON. Handles must be positive integers, checked by handle_arg; a missing or malformed one
 * becomes a failure that names the argument. Commands with nothing to return answer JSON null
 * through unit, and any Updater failure passes through unchanged.
 */
#include "update/commands.hpp"

#include <limits>

#include "update/messages.hpp"

namespace nuvo::update {
namespace {

using nlohmann::json;

Failure bad_argument(std::string_view name) { return fail("The argument \"" + std::string(name) + "\" is not valid."); }

// Accepts only JSON integers from 1 up to the largest Handle; zero, negatives, strings and floats
// such as 3.0 all yield nothing.
std::optional<Handle> handle_arg(const json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<std::int64_t>();
  if (v <= 0 || v > std::int64_t{std::numeric_limits<Handle>::max()}) return std::nullopt;
  return static_cast<Handle>(v);
}

Result<json> unit(const Status& status) {
  if (!status) return Failure{status.error()};
  return json(nullptr);
}

}  // namespace

Result<json> check_command(Updater& updater, const json& args) {
  CheckOptions options;
  if (auto t = args.find("timeout"); t != args.end() && !t->is_null()) {
    // The timeout must be a number from 0 to one day in milliseconds (86,400,000); fractions are
    // truncated, so 1500.9 gives 1500 ms.
    if (!t->is_number() || t->get<double>() < 0 || t->get<double>() > 24.0 * 3600 * 1000)
      return bad_argument("timeout");
    options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(t->get<double>()));
  }
  if (auto h = args.find("headers"); h != args.end() && !h->is_null()) {
    if (!h->is_object()) return bad_argument("headers");
    // A single non-text value rejects the whole headers argument; names are not checked here.
    for (const auto& [name, value] : h->items()) {
      if (!value.is_string()) return bad_argument("headers");
      options.headers.emplace_back(name, value.get<std::string>());
    }
  }
  return updater.check(options);
}

Result<json> download_command(Updater& updater, const json& args, const EventSink& events) {
  auto offer = handle_arg(args, "rid");
  if (!offer) return bad_argument("rid");
  auto bytes = updater.download(*offer, events);
  if (!bytes) return Failure{bytes.error()};
  return json(*bytes);
}

Result<json> install_command(Updater& updater, const json& args) {
  auto offer = handle_arg(args, "rid");
  if (!offer) return bad_argument("rid");
  auto bytes = handle_arg(args, "bytesRid");
  if (!bytes) return bad_argument("bytesRid");
  return unit(updater.install(*offer, *bytes));
}

Result<json> download_and_install_command(Updater& updater, const json& args, const EventSink& events) {
  auto offer = handle_arg(args, "rid");
  if (!offer) return bad_argument("rid");
  return unit(updater.download_and_install(*offer, events));
}

Result<json> close_command(Updater& updater, const json& args) {
  auto handle = handle_arg(args, "rid");
  if (!handle) return bad_argument("rid");
  // A well-formed handle that the updater does not hold gets the unknown-handle message, not the
  // invalid-argument one.
  if (!updater.close(*handle)) return fail(std::string(msg::kUnknownHandle));
  return json(nullptr);
}

}  // namespace nuvo::update
