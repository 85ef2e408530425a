// WebKitGTK 4.1 (GTK 3) backend: sets up the web context and the view, opens the window
// and runs the event loop. Each concern lives in a file of its own (see runtime.hpp).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime.hpp"
#include "util/log.hpp"
#include "util/owned.hpp"

namespace nuvo::platform {
namespace {

void glib_log_sink(log::Level level, std::string_view message) {
  std::string text(message);
  if (level == log::Level::Debug) {
    // Shown with G_MESSAGES_DEBUG=nuvo, GLib's own switch; the host reads no settings.
    g_log("nuvo", G_LOG_LEVEL_DEBUG, "%s", text.c_str());
  } else {
    std::fprintf(stderr, "[nuvo] %s\n", text.c_str());
  }
}

// Web storage (tokens, drafts) lives under the per-user application data directory so it
// survives restarts; the cache goes where caches belong.
Owned<WebKitWebsiteDataManager, g_object_unref> website_data_manager(const config::Identity& identity) {
  std::string id(identity.identifier);
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), "webview", nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  return Owned<WebKitWebsiteDataManager, g_object_unref>(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr)));
}

// The event loop is over (or never ran): workers' late posts are dropped and logging
// goes back to its default.
int finish(int status) {
  close_main_queue();
  log::reset_sink();
  return status;
}

}  // namespace

ProgramLocation locate_program() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {{}, ec.message()};
  return {exe, {}};
}

std::optional<int> run(const AppContext& ctx, const Hooks& hooks, const ProgramLocation& program) {
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  log::set_sink(&glib_log_sink);

  Runtime rt{&ctx, &hooks, &program};
  g_set_prgname(std::string(ctx.identity.package_name).c_str());
  g_set_application_name(std::string(ctx.identity.product_name).c_str());

  auto data_manager = website_data_manager(ctx.identity);
  Owned<WebKitWebContext, g_object_unref> web_context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_scheme(rt, web_context.get());

  Owned<WebKitUserContentManager, g_object_unref> content(webkit_user_content_manager_new());
  install_bridge(rt, content.get());
  if (hooks.commands) hooks.commands(rt.dispatcher, rt.services);

  gboolean automated = FALSE;
#if NUVO_TEST_HOOKS
  automated = allow_automation(rt, web_context.get());
#endif
  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                              content.get(), "is-controlled-by-automation", automated, nullptr));
  if (!view_widget) return std::nullopt;
  rt.view = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(rt.view);
  webkit_settings_set_enable_developer_extras(settings, ctx.settings.test_hooks);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, ctx.settings.test_hooks);
  // The window tests record from WebKit's stand-in microphone: a virtual display has no sound card.
  webkit_settings_set_enable_mock_capture_devices(settings, ctx.settings.test_hooks);
  webkit_settings_set_enable_media_stream(settings, TRUE);

  // Before the first load: the start page goes through the same policy as any other.
  enforce_navigation_policy(rt);
  if (!open_window(rt, view_widget)) return std::nullopt;
#if NUVO_TEST_HOOKS
  watch_page_loads(rt);
  listen_for_test_commands(rt);
#endif

  std::string start = std::string(config::kOrigin) + "/" + std::string(ctx.window.content);
  webkit_web_view_load_uri(rt.view, start.c_str());
  gtk_widget_show_all(rt.window);

  if (hooks.setup && !hooks.setup(rt.services)) return finish(kSetupFailedStatus);
  gtk_main();
  return finish(rt.exit_status);
}

}  // namespace nuvo::platform
