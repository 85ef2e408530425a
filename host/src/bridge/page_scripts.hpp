// The scripts the host puts into its pages, and the names the web client relies on.
//
// The page's own world gets the public face: window.__NUVO__ (invoke, event.*), the flag
// window.__NUVO_DESKTOP__ and the attribute data-nuvo-desktop on <html>. The message
// handler itself lives in a separate script world that page code cannot reach; a small
// relay there carries calls and replies as DOM events. Both scripts are injected only
// into the top frame of documents of the host's own origin, so a subframe or a page
// that was navigated to elsewhere has no way to the host at all.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nuvo::bridge {

inline constexpr std::string_view kBridgeGlobal = "__NUVO__";
inline constexpr std::string_view kDesktopFlag = "__NUVO_DESKTOP__";
inline constexpr std::string_view kMarkerAttribute = "data-nuvo-desktop";
inline constexpr std::string_view kMessageHandler = "nuvo";
inline constexpr std::string_view kRelayWorld = "nuvo-bridge";

// Page world, top frame, document start.
std::string_view page_bridge_script();
// Relay world, top frame, document start.
std::string_view relay_script();
// Page world, every frame: anchors with target "_blank" to outside addresses are not
// followed; they go to the generic open command, which this host does not grant.
std::string_view link_interception_script();

// Run in the relay world to hand one event to the page's listeners.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);

}  // namespace nuvo::bridge
