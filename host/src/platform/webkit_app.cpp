// WebKitGTK 4.1 (GTK 3) backend: the window, the custom scheme that serves the embedded
// store, and the event loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "nuvo_config.h"
#include "platform/app.hpp"
#include "util/log.hpp"

namespace nuvo::platform {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct Runtime {
  const AppContext* context;
  const Hooks* hooks;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool root_rendered = false;
};

void glib_log_sink(log::Level level, std::string_view message) {
  std::string text(message);
  if (level == log::Level::Debug) {
    // Shown with G_MESSAGES_DEBUG=nuvo, GLib's own switch; the host reads no settings.
    g_log("nuvo", G_LOG_LEVEL_DEBUG, "%s", text.c_str());
  } else {
    std::fprintf(stderr, "[nuvo] %s\n", text.c_str());
  }
}

std::string origin_prefix() {
  return std::string(config::kOrigin) + "/";
}

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the host's own origin is served; "nuvo://elsewhere/" is not ours to answer.
  std::string_view u = uri ? uri : "";
  std::string prefix = origin_prefix();
  if (u != config::kOrigin && u.rfind(prefix, 0) != 0) {
    finish_not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = store::resolve_asset(rt->context->assets, path ? path : "");
  if (!asset) {
    finish_not_found(request);
    return;
  }
#if NUVO_TEST_HOOKS
  std::printf("[nuvo-test] served %s as %s\n", path ? path : "", asset->key.c_str());
  std::fflush(stdout);
#endif
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
  std::string content_type(asset->media_type);
  std::string mime = content_type.substr(0, content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (asset->policy) soup_message_headers_append(headers, "Content-Security-Policy", asset->policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  if (rt->hooks->window_event) rt->hooks->window_event(rt->context->window.label, WindowEvent::CloseRequested);
  return FALSE;  // let the window close
}

#if NUVO_TEST_HOOKS
double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void on_root_check(GObject* object, GAsyncResult* result, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (error) {
    g_error_free(error);
    return;
  }
  if (value && jsc_value_to_int32(value) > 0 && !rt->root_rendered) {
    rt->root_rendered = true;
    std::printf("[nuvo-test] root-rendered %.6f\n", monotonic_seconds());
    std::fflush(stdout);
  }
  if (value) g_object_unref(value);
}

gboolean poll_root(gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  if (rt->root_rendered) return G_SOURCE_REMOVE;
  static constexpr char kScript[] =
      "(function(){var r=document.getElementById('root');return r?r.childElementCount:0;})()";
  webkit_web_view_evaluate_javascript(rt->view, kScript, -1, nullptr, nullptr, nullptr, &on_root_check, rt);
  return G_SOURCE_CONTINUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("[nuvo-test] loaded %s %.6f\n", webkit_web_view_get_uri(view), monotonic_seconds());
  std::fflush(stdout);
  g_timeout_add(25, &poll_root, data);
}
#endif

}  // namespace

bool run(const AppContext& ctx, const Hooks& hooks) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  log::set_sink(&glib_log_sink);

  Runtime rt{&ctx, &hooks};
  g_set_prgname(std::string(ctx.identity.package_name).c_str());
  g_set_application_name(std::string(ctx.identity.product_name).c_str());

  // Web storage (tokens, drafts) lives under the per-user application data directory so
  // it survives restarts; the cache goes where caches belong.
  std::string id(ctx.identity.identifier);
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), "webview", nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  GPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr)));
  GPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  std::string scheme(config::kScheme);
  webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), &on_scheme_request, &rt, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), nullptr));
  if (!view_widget) return false;
  rt.view = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(rt.view);
  webkit_settings_set_enable_developer_extras(settings, ctx.settings.test_hooks);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, ctx.settings.test_hooks);

  const config::WindowSpec& spec = ctx.window;
  rt.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!rt.window) return false;
  gtk_window_set_title(GTK_WINDOW(rt.window), std::string(spec.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(rt.window), spec.width, spec.height);
  // The minimum applies to the content, so the web view carries it.
  gtk_widget_set_size_request(view_widget, spec.min_width, spec.min_height);
  gtk_container_add(GTK_CONTAINER(rt.window), view_widget);
  if (spec.fullscreen) gtk_window_fullscreen(GTK_WINDOW(rt.window));
  g_signal_connect(rt.window, "delete-event", G_CALLBACK(&on_delete), &rt);
  g_signal_connect(rt.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
#if NUVO_TEST_HOOKS
  g_signal_connect(view_widget, "load-changed", G_CALLBACK(&on_load_changed), &rt);
#endif

  std::string start = std::string(config::kOrigin) + "/" + std::string(spec.content);
  webkit_web_view_load_uri(rt.view, start.c_str());
  gtk_widget_show_all(rt.window);

  if (hooks.setup) hooks.setup();
  gtk_main();
  log::reset_sink();
  return true;
}

}  // namespace nuvo::platform
