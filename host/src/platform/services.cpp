// The rest of what the core asks of the platform: output, locations, the engine and
// developer tools, quitting and restarting.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/runtime.hpp"
#include "util/owned.hpp"

namespace nuvo::platform {

void WebKitServices::print_line(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::optional<std::filesystem::path> WebKitServices::user_data_dir() {
  const char* dir = g_get_user_data_dir();
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

std::optional<std::filesystem::path> WebKitServices::executable_dir(std::string& error) {
  if (rt_.program->path.empty()) {
    error = rt_.program->error;
    return std::nullopt;
  }
  return rt_.program->path.parent_path();
}

std::optional<std::string> WebKitServices::toggle_devtools() {
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(rt_.view)))
    return "Developer tools are not available in this build.";
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(rt_.view);
  if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
  else webkit_web_inspector_show(inspector);
  return std::nullopt;
}

std::string WebKitServices::engine_version() {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version());
}

void WebKitServices::quit(int code) {
  rt_.exit_status = code;
  // From an idle so the reply to the calling page is on its way first.
  g_idle_add(
      +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

std::optional<std::string> WebKitServices::restart() {
  const std::filesystem::path& exe = rt_.program->path;
  if (exe.empty()) return "The program cannot find itself to restart (" + rt_.program->error + ").";
  // Checked first so that a restart that cannot happen leaves this copy as it was.
  if (::access(exe.c_str(), X_OK) != 0)
    return "The program could not be restarted (" + exe.string() + ": " + std::strerror(errno) + ").";
  if (rt_.hooks->before_restart) rt_.hooks->before_restart(*this);
  Owned<GError, g_error_free> error;
  const char* argv[] = {exe.c_str(), nullptr};
  // All three standard streams carry over, as they would across an exec.
  auto flags = G_SPAWN_CHILD_INHERITS_STDIN;
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, nullptr, out(error)))
    return "The program could not be restarted (" + std::string(error->message) + ").";
  quit(0);
  return std::nullopt;
}

}  // namespace nuvo::platform
