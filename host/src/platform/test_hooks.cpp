// Test builds only (built when NUVO_TEST_HOOKS is on): marker lines on stdout that the
// window tests wait for, instructions read from stdin, and the WebDriver automation
// session. A release never carries any of it.
#include <gio/gunixinputstream.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime.hpp"
#include "util/owned.hpp"

#if !NUVO_TEST_HOOKS
#error "test_hooks.cpp belongs in test builds only"
#endif

namespace nuvo::platform {
namespace {

double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void on_root_check(GObject* object, GAsyncResult* result, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  Owned<GError, g_error_free> error;
  Owned<JSCValue, g_object_unref> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, out(error)));
  if (error) return;
  if (value && jsc_value_to_int32(value.get()) > 0 && !rt->root_rendered) {
    rt->root_rendered = true;
    std::printf("[nuvo-test] root-rendered %.6f\n", monotonic_seconds());
    std::fflush(stdout);
  }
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

// Test builds take instructions on standard input, one per line, so a window test can
// act as the page would and see what it got back:
//   eval <tag> <function body>   runs in the page's world, prints "result <tag> <json>"
//                                 or "result <tag> error <message>"
//   load-html <base-uri>         replaces the page with a small document of that address
//   load <uri>                   navigates the web view
void print_result(const std::string& tag, std::string_view kind, std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::printf("[nuvo-test] result %s %s%s\n", tag.c_str(), kind.data(), text.c_str());
  std::fflush(stdout);
}

void on_eval_done(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> tag(static_cast<std::string*>(data));
  Owned<GError, g_error_free> error;
  Owned<JSCValue, g_object_unref> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, out(error)));
  if (error) {
    print_result(*tag, "error ", error->message);
    return;
  }
  g_autofree char* json = value ? jsc_value_to_json(value.get(), 0) : nullptr;
  print_result(*tag, "", json ? json : "null");
}

void read_test_command(GDataInputStream* input, Runtime* rt);

void on_test_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  auto* input = G_DATA_INPUT_STREAM(source);
  gsize length = 0;
  g_autofree char* line = g_data_input_stream_read_line_finish_utf8(input, result, &length, nullptr);
  if (!line) {
    g_object_unref(input);  // the reference listen_for_test_commands made
    return;
  }
  std::string_view text(line, length);
  auto word_end = text.find(' ');
  std::string_view verb = text.substr(0, word_end);
  std::string_view rest = word_end == std::string_view::npos ? "" : text.substr(word_end + 1);
  if (verb == "eval") {
    auto tag_end = rest.find(' ');
    auto* tag = new std::string(rest.substr(0, tag_end));
    std::string body(tag_end == std::string_view::npos ? "" : rest.substr(tag_end + 1));
    webkit_web_view_call_async_javascript_function(rt->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   &on_eval_done, tag);
  } else if (verb == "load-html") {
    std::string base(rest);
    rt->host_load_pending = true;
    webkit_web_view_load_html(rt->view, "<!doctype html><html><body><p>elsewhere</p></body></html>", base.c_str());
  } else if (verb == "load") {
    std::string uri(rest);
    rt->host_load_pending = true;
    webkit_web_view_load_uri(rt->view, uri.c_str());
  }
  read_test_command(input, rt);
}

void read_test_command(GDataInputStream* input, Runtime* rt) {
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, &on_test_line, rt);
}

// WebKitWebDriver starts the program with its inspector address in WEBKIT_INSPECTOR_SERVER.
// Only then is the window's web view handed to the automation session, so a driven test sees
// the real window (bridge, store, policy) and no other window test changes behaviour.
bool automation_requested() {
  const gchar* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
  return server != nullptr && *server != '\0';
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Runtime*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), std::string(rt->context->identity.package_name).c_str());
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_web_view), rt);
}

}  // namespace

bool allow_automation(Runtime& rt, WebKitWebContext* context) {
  if (!automation_requested()) return false;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&on_automation_started), &rt);
  return true;
}

void watch_page_loads(Runtime& rt) { g_signal_connect(rt.view, "load-changed", G_CALLBACK(&on_load_changed), &rt); }

void listen_for_test_commands(Runtime& rt) {
  Owned<GInputStream, g_object_unref> in(g_unix_input_stream_new(STDIN_FILENO, FALSE));
  // Released by on_test_line when standard input ends.
  read_test_command(g_data_input_stream_new(in.get()), &rt);
}

void note_served(std::string_view path, std::string_view key) {
  std::printf("[nuvo-test] served %.*s as %.*s\n", static_cast<int>(path.size()), path.data(),
              static_cast<int>(key.size()), key.data());
  std::fflush(stdout);
}

}  // namespace nuvo::platform
