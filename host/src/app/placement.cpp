#include "app/placement.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nuvo::placement {
namespace {

// A saved position is kept only while this much of the window lies on the work area, so the
// title bar can still be reached after a monitor was unplugged or the resolution changed.
constexpr int kMustShow = 100;
// Saved sizes beyond any real screen are treated as damage, not as a wish.
constexpr int kLargest = 16384;

int fit(int wanted, int available, int minimum) {
  // The minimum wins over a smaller screen: the app cannot be laid out narrower than it.
  return std::max(minimum, available > 0 ? std::min(wanted, available) : wanted);
}

}  // namespace

Placement initial(const config::WindowConfig& window, const Rect& workarea, const std::optional<Placement>& saved) {
  Placement p;
  int wanted_w = saved ? saved->width : window.width;
  int wanted_h = saved ? saved->height : window.height;
  p.width = fit(wanted_w, workarea.width, window.min_width);
  p.height = fit(wanted_h, workarea.height, window.min_height);
  p.maximized = saved && saved->maximized;
  if (saved && saved->x && saved->y) {
    int x = *saved->x, y = *saved->y;
    bool shows = x + kMustShow <= workarea.x + workarea.width && y + kMustShow <= workarea.y + workarea.height &&
                 x + p.width >= workarea.x + kMustShow && y >= workarea.y - kMustShow / 2;
    if (shows || workarea.width <= 0) {
      p.x = x;
      p.y = y;
    }
  }
  return p;
}

std::optional<Placement> parse(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto size = [&](const char* key) -> std::optional<int> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    auto v = it->get<long long>();
    if (v <= 0 || v > kLargest) return std::nullopt;
    return static_cast<int>(v);
  };
  auto coordinate = [&](const char* key) -> std::optional<int> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    auto v = it->get<long long>();
    if (v < -kLargest || v > kLargest) return std::nullopt;
    return static_cast<int>(v);
  };
  auto w = size("width"), h = size("height");
  if (!w || !h) return std::nullopt;
  Placement p;
  p.width = *w;
  p.height = *h;
  p.x = coordinate("x");
  p.y = coordinate("y");
  if (!p.x || !p.y) p.x = p.y = std::nullopt;
  auto m = json.find("maximized");
  p.maximized = m != json.end() && m->is_boolean() && m->get<bool>();
  return p;
}

std::string to_json(const Placement& p) {
  nlohmann::json json{{"width", p.width}, {"height", p.height}, {"maximized", p.maximized}};
  if (p.x && p.y) {
    json["x"] = *p.x;
    json["y"] = *p.y;
  }
  return json.dump();
}

}  // namespace nuvo::placement
