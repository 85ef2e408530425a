// Whatever a page posts, parsing answers a request or an error, and the reply is valid JSON.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = nuvo::bridge::parse_request(text);
  if (!parsed.request && parsed.error.empty()) std::abort();
  auto id = parsed.request ? parsed.request->id : parsed.id;
  auto reply = nuvo::bridge::reply_text(
      id, parsed.request ? nuvo::bridge::Reply::of(nullptr) : nuvo::bridge::Reply::failure(parsed.error));
  if (!nlohmann::json::accept(reply)) std::abort();
  return 0;
}
