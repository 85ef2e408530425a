/*
 * Defines the single default permission set (the "main" window label, the host's origin, a sorted
 * command list and a one-entry spawn scope) and the checks that refusal applies in order: window
 * label, then top frame and origin, then the command name. Dispatcher::call runs refusal before
 * any handler, so a command absent from the list is refused there before anything runs. The
 * command list is searched by binary search, so it must stay in sorted order.
 */
#include "bridge/permissions.hpp"

#include <algorithm>
#include <array>

#include "app/config.hpp"

namespace nuvo::bridge {
namespace {

// Kept sorted: looked up by binary search, and the test checks the order.
constexpr std::array kGranted = std::to_array<std::string_view>({
    "app.bundle_type",
    "app.engine_version",
    "app.identifier",
    "app.name",
    "app.register_listener",
    "app.remove_listener",
    "app.supports_multiple_windows",
    "app.version",
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    "image.from_bytes",
    "image.from_path",
    "image.new",
    "image.rgba",
    "image.size",
    "local_open",
    "local_seal",
    "menu.append",
    "menu.new",
    "menu.popup",
    "menu.remove",
    "menu.set_as_app_menu",
    "open_external_url",
    "path.basename",
    "path.dirname",
    "path.extname",
    "path.is_absolute",
    "path.join",
    "path.normalize",
    "path.resolve",
    "path.resolve_directory",
    "process.exit",
    "process.restart",
    "resources.close",
    "session_token_delete",
    "session_token_read",
    "session_token_write",
    "shell.execute",
    "shell.kill",
    "shell.spawn",
    "tray.new",
    "tray.remove",
    "tray.set_icon",
    "tray.set_menu",
    "tray.set_tooltip",
    "updater.check",
    "updater.download",
    "updater.download_and_install",
    "updater.install",
    "webview.get_all_webviews",
    "webview.position",
    "webview.size",
    "webview.toggle_devtools",
    "window.activity_name",
    "window.close",
    "window.current_monitor",
    "window.cursor_position",
    "window.get_all_windows",
    "window.inner_position",
    "window.inner_size",
    "window.is_always_on_top",
    "window.is_closable",
    "window.is_decorated",
    "window.is_enabled",
    "window.is_focused",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_maximized",
    "window.is_minimizable",
    "window.is_minimized",
    "window.is_resizable",
    "window.is_visible",
    "window.maximize",
    "window.minimize",
    "window.outer_position",
    "window.outer_size",
    "window.primary_monitor",
    "window.scale_factor",
    "window.scene_identifier",
    "window.start_dragging",
    "window.theme",
    "window.title",
    "window.toggle_maximize",
});
// Deliberately absent: "shell.open" (open an address or file with the default
// application). Outside pages go through open_external_url, which checks the scheme.

constexpr std::array kSpawnScope = {SpawnScopeEntry{"binaries/nuvo-llm-server", true, ScopeArgs::Supervisor}};

// Ties the window label and config::kOrigin to the lists above; default_permissions hands out this
// one object.
const PermissionSet kDefault{"main", config::kOrigin, kGranted, kSpawnScope};

}  // namespace

const PermissionSet& default_permissions() { return kDefault; }

bool is_of_origin(std::string_view uri, std::string_view origin) {
  if (origin.empty() || uri.substr(0, origin.size()) != origin) return false;
  if (uri.size() == origin.size()) return true;
  char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool is_granted(const PermissionSet& set, std::string_view command) {
  // binary_search needs the list sorted by string_view's ordering; an entry out of place could be
  // missed.
  return std::binary_search(set.commands.begin(), set.commands.end(), command);
}

std::optional<std::string> refusal(const PermissionSet& set, const Caller& caller, std::string_view command) {
  // The cheapest check comes first, and each refusal gives its own message.
  if (caller.window_label != set.window_label) return "This window may not use native commands.";
  // Subframes are refused even when their document is on our origin.
  if (!caller.main_frame || !is_of_origin(caller.document_uri, set.origin))
    return "Native commands are only available to Nuvo's own pages.";
  if (!is_granted(set, command)) return "The command \"" + std::string(command) + "\" is not allowed.";
  return std::nullopt;
}

}  // namespace nuvo::bridge
