/*
 * Parses one incoming call into a Request, stopping at the first rule it breaks and returning that
 * rule's message; it also renders replies as JSON text and checks event names. Checks run in
 * order: size, JSON object, id, command, then arguments. The id is stored as soon as it passes, so
 * a refusal after that point can still be matched to its call.
 */
#include "bridge/protocol.hpp"

namespace nuvo::bridge {

Parsed parse_request(std::string_view text) {
  Parsed out{std::nullopt, nullptr, {}};
  // This runs before parsing, so text over 1,048,576 bytes is never parsed, and its error keeps a
  // null id.
  if (text.size() > kMaxMessageBytes) {
    out.error = "The request is too large (the limit is 1 MiB).";
    return out;
  }
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) {
    out.error = "The request is not a valid JSON object.";
    return out;
  }
  auto id = message.find("id");
  // Floating-point ids fail here: an id of 3.5 is refused, and so is a string id of 129
  // characters.
  bool id_ok = id != message.end() && ((id->is_string() && id->get_ref<const std::string&>().size() <= kMaxIdChars) ||
                                       id->is_number_integer() || id->is_number_unsigned());
  if (!id_ok) {
    out.error = "The request has no valid id.";
    return out;
  }
  out.id = *id;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty() ||
      cmd->get_ref<const std::string&>().size() > kMaxCommandChars) {
    out.error = "The request names no valid command.";
    return out;
  }
  nlohmann::json args = nlohmann::json::object();
  // An absent or null args becomes the empty object, so handlers always receive an object.
  if (auto a = message.find("args"); a != message.end() && !a->is_null()) {
    if (!a->is_object()) {
      out.error = "The arguments of a command must be a JSON object.";
      return out;
    }
    args = std::move(*a);
  }
  out.request = Request{*id, cmd->get<std::string>(), std::move(args)};
  return out;
}

std::string reply_text(const nlohmann::json& id, const Reply& reply) {
  nlohmann::json out = {{"id", id}, {"ok", reply.ok}};
  if (reply.ok) out["value"] = reply.value;
  else out["error"] = reply.error;
  // Replacement keeps a reply deliverable even if a value carries bytes that are not UTF-8.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace nuvo::bridge
