// The neutral face of the window platform. Nothing here includes GTK, WebKitGTK or GLib;
// the one backend (webkit_app.cpp) implements it.
#pragma once
#include <functional>
#include <string_view>

#include "app/context.hpp"

namespace nuvo::platform {

enum class WindowEvent { CloseRequested };

struct Hooks {
  // Once, after the window exists and before the event loop starts.
  std::function<void()> setup;
  // On the main thread; the close proceeds after the hook returns.
  std::function<void(std::string_view window_label, WindowEvent event)> window_event;
};

// Opens the window of the window table and runs the event loop until it closes.
// Returns false when the window or its web view cannot be created.
bool run(const AppContext& context, const Hooks& hooks);

}  // namespace nuvo::platform
