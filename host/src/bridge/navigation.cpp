/*
 * Decides whether a navigation stays, goes to the system browser or is refused, whether a page may
 * use capture devices, and what to log for a refused navigation. The origin test comes from
 * is_of_origin, and web-address detection reuses open_external_url's rule.
 */
#include "bridge/navigation.hpp"

#include "app/config.hpp"
#include "bridge/commands.hpp"
#include "bridge/permissions.hpp"

namespace nuvo::bridge {

Navigation navigation_for(std::string_view uri, bool new_window) {
  // A new-window request never stays, even on our own origin; it goes on to the web-address test.
  if (!new_window && is_of_origin(uri, config::kOrigin)) return Navigation::Stay;
  if (external_url_command(uri)) return Navigation::OpenExternally;
  return Navigation::Refuse;
}

bool grants_device(std::string_view page_uri, DeviceRequest request) {
  return request == DeviceRequest::Capture && is_of_origin(page_uri, config::kOrigin);
}

std::string refused_navigation_message(std::string_view uri, bool new_window) {
  std::string scheme;
  std::size_t colon = uri.find(':');
  // Only a colon within the first 32 bytes counts; a longer prefix, or one with any other
  // character, is logged as having no scheme, while "javascript:alert(1)" gives "a javascript:
  // address".
  if (colon != std::string_view::npos && colon <= 32) {
    for (char c : uri.substr(0, colon)) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                   c == '.';
      if (!plain) {
        scheme.clear();
        break;
      }
      scheme.push_back(c);
    }
  }
  std::string what = scheme.empty() ? "an address without a scheme" : "a " + scheme + ": address";
  return std::string(new_window ? "refused to open a new window for " : "refused to navigate the window to ") + what;
}

}  // namespace nuvo::bridge
