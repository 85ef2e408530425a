// The neutral face of the window platform. Nothing here includes GTK, WebKitGTK or GLib;
// the one backend (webkit_app.cpp) implements it.
#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include "app/context.hpp"
#include "app/services.hpp"
#include "bridge/commands.hpp"

namespace nuvo::platform {

enum class WindowEvent { CloseRequested };

// Status the program ends with when the setup hook says it cannot go on.
inline constexpr int kSetupFailedStatus = 101;

struct Hooks {
  // Before the page loads: commands other parts of the host answer themselves
  // (Dispatcher::provide). They still pass the permission check first.
  std::function<void(bridge::Dispatcher&, Services&)> commands;
  // Once, after the window exists and before the event loop starts. Returning false
  // ends the program (with kSetupFailedStatus) without running the loop.
  std::function<bool(Services&)> setup;
  // On the main thread; the close proceeds after the hook returns.
  std::function<void(std::string_view window_label, WindowEvent event, Services&)> window_event;
};

// Opens the window of the window table, wires the bridge and runs the event loop until
// the window closes. Returns the exit status, or nothing when the window or its web
// view cannot be created.
std::optional<int> run(const AppContext& context, const Hooks& hooks);

}  // namespace nuvo::platform
