// Where the window may go. It has no address bar, so a page that leaves our origin would
// look like ours: the top frame stays on the host's own origin, web addresses go to the
// system browser by open_external_url's rule, and everything else is refused.
#pragma once
#include <string>
#include <string_view>

namespace nuvo::bridge {

enum class Navigation {
  Stay,            // our own origin: the web view goes ahead
  OpenExternally,  // an http(s) address: the system browser, never this window
  Refuse,
};

// `new_window` for a request to open another window (the host never opens one).
Navigation navigation_for(std::string_view uri, bool new_window);

// The log line for a refused navigation. Only the scheme is named: the rest of an address
// may carry a token or a script.
std::string refused_navigation_message(std::string_view uri, bool new_window);

// What a page asks the window to let it use.
enum class DeviceRequest {
  Capture,  // the microphone, a camera or a shared screen: recording a session, dictation, calls
  Other,    // location, notifications and the rest: nothing the client asks for
};

// Only our own pages may record; the clinician still picks the screen or window WebKit offers.
bool grants_device(std::string_view page_uri, DeviceRequest request);

}  // namespace nuvo::bridge
