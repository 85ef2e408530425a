// Where the window opens: the configured size where it fits the screen, else the screen's
// work area (never below the minimum), and the size and place the user left it at last time.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/config.hpp"

namespace nuvo::placement {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Placement {
  int width = 0, height = 0;
  // Absent: the window manager places the window (centred, as it would a new one).
  std::optional<int> x, y;
  bool maximized = false;
};

// The placement to open with, from the configured sizes, the monitor's work area (the screen
// less panels and docks) and what was saved last time, if anything.
Placement initial(const config::WindowConfig& window, const Rect& workarea, const std::optional<Placement>& saved);

// The saved placement, or nothing for text that is not one (a missing, truncated or edited
// file opens the window as on a first start rather than failing).
std::optional<Placement> parse(std::string_view json);
std::string to_json(const Placement& placement);

// The file beside the program's other per-user data.
inline constexpr std::string_view kFileName = "window.json";

}  // namespace nuvo::placement
