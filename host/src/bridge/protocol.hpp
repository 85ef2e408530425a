// The bridge's wire format. A call is the JSON text {"id", "cmd", "args"}; every reply is
// {"id", "ok": true, "value"} or {"id", "ok": false, "error"}, matched to its call by id.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nuvo::bridge {

inline constexpr std::size_t kMaxMessageBytes = 1 << 20;
inline constexpr std::size_t kMaxIdChars = 128;
inline constexpr std::size_t kMaxCommandChars = 128;

struct Request {
  nlohmann::json id;  // a string or a number, echoed back unchanged
  std::string command;
  nlohmann::json args;  // always an object
};

// A request, or the error text with whatever id could be recovered (null if none).
struct Parsed {
  std::optional<Request> request;
  nlohmann::json id;
  std::string error;
};
Parsed parse_request(std::string_view text);

struct Reply {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Reply of(nlohmann::json v) { return {true, std::move(v), {}}; }
  static Reply failure(std::string message) { return {false, nullptr, std::move(message)}; }
};

std::string reply_text(const nlohmann::json& id, const Reply& reply);

// Event names are plain identifiers: letters, digits, "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

}  // namespace nuvo::bridge
