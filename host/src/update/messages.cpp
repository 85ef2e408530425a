/*
 * Builds the update channel's messages that carry a variable part by concatenating fixed wording
 * around the arguments; the sentences with no variable part are constants in the header.
 */
#include "update/messages.hpp"

namespace nuvo::update::msg {

std::string platform_not_found(std::string_view key) {
  return "the platform `" + std::string(key) + "` was not found in the response `platforms` object";
}

// `keys` is inserted exactly as given, so the caller has to join the platform keys first; nothing
// here adds separators.
std::string no_fallback_platform(std::string_view keys) {
  return "None of the fallback platforms `" + std::string(keys) + "` were found in the response `platforms` object";
}

// The detail goes between the fixed prefix and a closing period, so a detail that already ends in
// a period comes out with two.
std::string unreachable(std::string_view detail) {
  return "Could not reach the update server: " + std::string(detail) + ".";
}

std::string signed_other_version(std::string_view signed_version, std::string_view offered) {
  return "The update signature was made for version " + std::string(signed_version) + ", not the offered " +
         std::string(offered) + ".";
}

std::string signed_version_not_newer(std::string_view signed_version, std::string_view current) {
  return "The update signature was made for version " + std::string(signed_version) +
         ", which is not newer than the running version " + std::string(current) + ".";
}

std::string unsafe_entry(std::string_view entry) {
  return "The update archive holds an unsafe entry: " + std::string(entry);
}

std::string unpack_failed(std::string_view detail) {
  return "The update archive could not be unpacked: " + std::string(detail);
}

}  // namespace nuvo::update::msg
