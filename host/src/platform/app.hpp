// The neutral face of the window platform. Nothing here includes GTK, WebKitGTK or GLib;
// the one backend (app.cpp and its neighbours in platform/, on WebKitGTK) implements it.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
  // On the main thread, once a restart is sure to find the program and just before the
  // new copy starts: what this copy holds that the new one will want (the sidecar's
  // port) is let go here.
  std::function<void(Services&)> before_restart;
};

// The running program's own file. Read once at startup, before anything can move it: an
// update swaps the application directory, after which /proc/self/exe names the removed
// tree.
struct ProgramLocation {
  std::filesystem::path path;  // empty when it could not be read
  std::string error;           // the system's reason, when it could not
};
ProgramLocation locate_program();

// Opens the window of the window table, wires the bridge and runs the event loop until
// the window closes. Returns the exit status, or nothing when the window or its web
// view cannot be created.
std::optional<int> run(const AppContext& context, const Hooks& hooks, const ProgramLocation& program);

}  // namespace nuvo::platform
