// The top-level window: built from the window table, described to the page, and acted on
// for it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/placement.hpp"
#include "platform/runtime.hpp"

namespace nuvo::platform {
namespace {

// Both reading and saving build this same path: the user data directory, then a folder named by
// the app's identity identifier, then placement::kFileName.
std::filesystem::path placement_file(const Runtime& rt) {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(rt.context->identity.identifier) /
         std::string(placement::kFileName);
}

// A missing or unopenable file gives nothing, so open_window falls back to the configured size;
// otherwise the whole file is handed to placement::parse.
std::optional<placement::Placement> saved_placement(const Runtime& rt) {
  std::ifstream in(placement_file(rt));
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return placement::parse(text.str());
}

// Remembered per user, so the next start opens where this one was left. A failure to write
// costs only that memory, never the close.
void save_placement(const Runtime& rt) {
  GtkWindow* window = GTK_WINDOW(rt.window);
  placement::Placement p;
  p.maximized = gtk_window_is_maximized(window);
  gtk_window_get_size(window, &p.width, &p.height);
  // p.x and p.y are tested and dereferenced in open_window, so they are filled from plain ints
  // rather than passed to GTK directly.
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  p.x = x;
  p.y = y;
  // The error is swallowed so a missing directory never throws out of the close handler; the write
  // below then simply fails to open.
  std::error_code ignored;
  std::filesystem::create_directories(placement_file(rt).parent_path(), ignored);
  // The stream is a temporary, flushed and closed at the end of the statement; a failed open makes
  // the write do nothing.
  std::ofstream(placement_file(rt)) << placement::to_json(p);
}

// Measured before the window is shown, so it is the primary monitor's work area (else the first
// monitor's), not that of wherever the window lands; no monitor gives an empty Rect.
placement::Rect workarea_of(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  // Tests the configured fullscreen flag, not the current state, so a window configured fullscreen
  // never overwrites the saved normal geometry.
  if (!rt->context->window.fullscreen) save_placement(*rt);
  // The hook is told but cannot cancel the close, since FALSE is returned regardless; GTK then
  // destroys the window, which quits the main loop.
  if (rt->hooks->window_event)
    rt->hooks->window_event(rt->context->window.label, WindowEvent::CloseRequested, rt->services);
  return FALSE;  // let the window close
}

std::optional<Monitor> monitor_of(GdkMonitor* m) {
  // A null monitor yields nothing rather than a zero-sized Monitor; a missing model name becomes
  // an empty string.
  if (!m) return std::nullopt;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  const char* model = gdk_monitor_get_model(m);
  return Monitor{
      model ? model : "", {g.x, g.y}, {g.width, g.height}, static_cast<double>(gdk_monitor_get_scale_factor(m))};
}

}  // namespace

// Returns false only when GTK cannot create the window.
bool open_window(Runtime& rt, GtkWidget* view) {
  const config::WindowConfig& window = rt.context->window;
  rt.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!rt.window) return false;
  gtk_window_set_title(GTK_WINDOW(rt.window), std::string(window.title).c_str());
  // The configured size where it fits, else the screen's work area; then where it was left.
  placement::Placement place = placement::initial(window, workarea_of(rt.window), saved_placement(rt));
  gtk_window_set_default_size(GTK_WINDOW(rt.window), place.width, place.height);
  // Only presence is tested, so a saved position of (0, 0) still moves the window.
  if (place.x && place.y) gtk_window_move(GTK_WINDOW(rt.window), *place.x, *place.y);
  if (place.maximized) gtk_window_maximize(GTK_WINDOW(rt.window));
  // The minimum applies to the content, so the web view carries it.
  gtk_widget_set_size_request(view, window.min_width, window.min_height);
  gtk_container_add(GTK_CONTAINER(rt.window), view);
  if (window.fullscreen) gtk_window_fullscreen(GTK_WINDOW(rt.window));
  // on_delete dereferences rt on close, so rt must outlive the window.
  g_signal_connect(rt.window, "delete-event", G_CALLBACK(&on_delete), &rt);
  // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK can
  // cast.
  g_signal_connect(rt.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  return true;
}

// Before the window is realized there is no GdkWindow, so both positions, fullscreen, minimized,
// always_on_top and current_monitor keep their WindowState defaults and outer_size stays equal to
// the view's allocation.
WindowState WebKitServices::window_state() {
  WindowState s;
  GtkWindow* window = GTK_WINDOW(rt_.window);
  const char* title = gtk_window_get_title(window);
  s.title = title ? title : "";
  GtkAllocation view{};
  gtk_widget_get_allocation(GTK_WIDGET(rt_.view), &view);
  s.inner_size = {view.width, view.height};
  s.outer_size = s.inner_size;
  s.scale_factor = gtk_widget_get_scale_factor(rt_.window);
  s.focused = gtk_window_is_active(window);
  s.maximized = gtk_window_is_maximized(window);
  s.decorated = gtk_window_get_decorated(window);
  s.resizable = gtk_window_get_resizable(window);
  // No separate query is made; maximizable simply follows resizable.
  s.maximizable = s.resizable;
  s.closable = gtk_window_get_deletable(window);
  s.visible = gtk_widget_get_visible(rt_.window);
  s.enabled = gtk_widget_get_sensitive(rt_.window);

  GdkDisplay* display = gtk_widget_get_display(rt_.window);
  if (GdkWindow* gdk = gtk_widget_get_window(rt_.window)) {
    int x = 0, y = 0;
    // The origin is the client area in root coordinates, while frame extents include the
    // decorations, so with a 30-pixel title bar outer y is 30 less than inner y.
    gdk_window_get_origin(gdk, &x, &y);
    s.inner_position = {x, y};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    s.outer_position = {frame.x, frame.y};
    s.outer_size = {frame.width, frame.height};
    GdkWindowState state = gdk_window_get_state(gdk);
    s.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    s.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    s.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    s.current_monitor = monitor_of(gdk_display_get_monitor_at_window(display, gdk));
  }
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  s.primary_monitor = monitor_of(primary);
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      // cursor stays unset when the display has no seat or pointer.
      gdk_device_get_position(pointer, nullptr, &x, &y);
      s.cursor = Point{x, y};
    }
  }
  gboolean dark = FALSE;
  g_autofree gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme_name,
               nullptr);
  // The name test is case-sensitive: "Adwaita-dark" counts as dark, a name containing only "Dark"
  // does not.
  bool dark_name = theme_name && std::string_view(theme_name).find("dark") != std::string_view::npos;
  s.theme = (dark || dark_name) ? "dark" : "light";
  return s;
}

// Returns nothing on success; the only error text is for dragging without a pointer.
std::optional<std::string> WebKitServices::window_act(WindowAction action) {
  GtkWindow* window = GTK_WINDOW(rt_.window);
  switch (action) {
    case WindowAction::Close:
      // Goes through the close request like the window manager's button, so the
      // window-event hook runs.
      gtk_window_close(window);
      break;
    case WindowAction::Minimize: gtk_window_iconify(window); break;
    case WindowAction::Maximize: gtk_window_maximize(window); break;
    case WindowAction::ToggleMaximize:
      if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
      else gtk_window_maximize(window);
      break;
    case WindowAction::StartDragging: {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(rt_.window));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (!pointer) return "The pointer cannot be found, so the window cannot be dragged.";
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      // Starts a button-1 move at the pointer's current root position; GDK_CURRENT_TIME stands in
      // for an event timestamp, since none is at hand.
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      break;
    }
  }
  return std::nullopt;
}

}  // namespace nuvo::platform
