#include "update/messages.hpp"

namespace nuvo::update::msg {

std::string platform_not_found(std::string_view key) {
  return "the platform `" + std::string(key) + "` was not found in the response `platforms` object";
}

std::string no_fallback_platform(std::string_view keys) {
  return "None of the fallback platforms `" + std::string(keys) + "` were found in the response `platforms` object";
}

std::string unreachable(std::string_view detail) {
  return "Could not reach the update server: " + std::string(detail) + ".";
}

std::string unsafe_entry(std::string_view entry) {
  return "The update archive holds an unsafe entry: " + std::string(entry);
}

std::string unpack_failed(std::string_view detail) {
  return "The update archive could not be unpacked: " + std::string(detail);
}

}  // namespace nuvo::update::msg
