// WebKitGTK 4.1 (GTK 3) backend: the window, the custom scheme that serves the embedded
// store, the script bridge with its replies, application events and the event loop.
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "bridge/commands.hpp"
#include "bridge/page_scripts.hpp"
#include "nuvo_config.h"
#include "platform/app.hpp"
#include "platform/processes.hpp"
#include "util/log.hpp"

namespace nuvo::platform {
namespace {

// Deleter for unique_ptr that drops one GObject reference and ignores null, so a GPtr may hold the
// result of a constructor that failed.
struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
// A GPtr<T> owns exactly one reference to a GObject-derived T and releases it when it goes out of
// scope.
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Declared ahead so WebKitServices can keep a reference to it before Runtime's members are known.
struct Runtime;

// What the core asks of the platform, answered with GTK and WebKitGTK.
class WebKitServices final : public Services {
 public:
  // Keeps only a reference; the Runtime owns this object as a member, so the two have the same
  // lifetime.
  explicit WebKitServices(Runtime& rt) : rt_(rt) {}

  // The three process calls are handed straight to the functions declared in processes.hpp, with
  // nothing added here.
  std::optional<std::string> launch_detached(const std::vector<std::string>& argv) override {
    return platform::launch_detached(argv);
  }
  Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events) override {
    return platform::spawn_piped(argv, std::move(events));
  }
  std::optional<std::string> kill_child(std::uint32_t pid) override { return platform::kill_child(pid); }
  void print_line(std::string_view line) override;
  std::optional<std::filesystem::path> user_data_dir() override;
  std::optional<std::filesystem::path> executable_dir(std::string& error) override;
  std::uint32_t own_pid() override { return static_cast<std::uint32_t>(getpid()); }
  void deliver_event(std::string_view event, const nlohmann::json& payload) override;
  WindowState window_state() override;
  std::optional<std::string> window_act(WindowAction action) override;
  std::optional<std::string> toggle_devtools() override;
  std::string engine_version() override;
  std::optional<std::string> run_in_background(std::function<void(const Post& post)> work) override;
  void quit(int code) override;
  std::optional<std::string> restart() override;

 private:
  Runtime& rt_;
};

// Built on run()'s stack. Members are initialised in declaration order, so context must be set
// before dispatcher, which dereferences it, and services must exist before dispatcher takes it by
// reference.
struct Runtime {
  const AppContext* context;
  const Hooks* hooks;
  const ProgramLocation* program;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Test builds: set once the page's root element has children, which ends the polling in
  // poll_root.
  bool root_rendered = false;
  // Written by quit() and returned by run() once the loop has ended.
  int exit_status = 0;
  WebKitServices services{*this};
  bridge::Dispatcher dispatcher{*context, services};
};

// True only when the view exists and its current address belongs to the host's origin as
// bridge::is_of_origin judges it; a view with no address yet counts as not ours.
bool current_page_is_ours(const Runtime& rt) {
  const char* uri = rt.view ? webkit_web_view_get_uri(rt.view) : nullptr;
  return uri && bridge::is_of_origin(uri, config::kOrigin);
}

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

void WebKitServices::deliver_event(std::string_view event, const nlohmann::json& payload) {
  // A page that has been navigated elsewhere hears nothing from the host.
  if (!current_page_is_ours(rt_)) return;
  // The script runs in the relay's world, not the page's main world, and nothing waits for it: no
  // cancellable, no callback, so its result is never seen.
  std::string script = bridge::event_delivery_script(event, payload);
  std::string world(bridge::kRelayWorld);
  webkit_web_view_evaluate_javascript(rt_.view, script.c_str(), static_cast<gssize>(script.size()), world.c_str(),
                                      nullptr, nullptr, nullptr, nullptr);
}

// Every field is read from GTK and GDK at the moment of the call; the fields that need a realized
// GdkWindow keep their defaults until the window is on screen.
WindowState WebKitServices::window_state() {
  WindowState s;
  GtkWindow* window = GTK_WINDOW(rt_.window);
  const char* title = gtk_window_get_title(window);
  s.title = title ? title : "";
  GtkAllocation view{};
  gtk_widget_get_allocation(GTK_WIDGET(rt_.view), &view);
  // The inner size is the web view's allocation; the outer size starts equal to it and is replaced
  // by the frame extents once a GdkWindow exists.
  s.inner_size = {view.width, view.height};
  s.outer_size = s.inner_size;
  s.scale_factor = gtk_widget_get_scale_factor(rt_.window);
  s.focused = gtk_window_is_active(window);
  s.maximized = gtk_window_is_maximized(window);
  s.decorated = gtk_window_get_decorated(window);
  s.resizable = gtk_window_get_resizable(window);
  // Reported as equal to resizable; no other source is read for it.
  s.maximizable = s.resizable;
  s.closable = gtk_window_get_deletable(window);
  s.visible = gtk_widget_get_visible(rt_.window);
  s.enabled = gtk_widget_get_sensitive(rt_.window);

  GdkDisplay* display = gtk_widget_get_display(rt_.window);
  // Turns a GDK monitor into the core's Monitor, with a missing model as the empty string; a null
  // monitor gives nullopt, so callers can pass any lookup's result straight in.
  auto monitor_of = [](GdkMonitor* m) -> std::optional<Monitor> {
    if (!m) return std::nullopt;
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    const char* model = gdk_monitor_get_model(m);
    return Monitor{model ? model : "", {g.x, g.y}, {g.width, g.height},
                   static_cast<double>(gdk_monitor_get_scale_factor(m))};
  };
  if (GdkWindow* gdk = gtk_widget_get_window(rt_.window)) {
    int x = 0, y = 0;
    // The origin is the client area's top-left in root coordinates, while the frame extents
    // include the decorations, so the outer position can lie up and to the left of the inner one.
    gdk_window_get_origin(gdk, &x, &y);
    s.inner_position = {x, y};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    s.outer_position = {frame.x, frame.y};
    s.outer_size = {frame.width, frame.height};
    // Each flag is a bit test on the GDK state mask, so a fullscreen, iconified or above window
    // reports true independently of the others.
    GdkWindowState state = gdk_window_get_state(gdk);
    s.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    s.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    s.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    s.current_monitor = monitor_of(gdk_display_get_monitor_at_window(display, gdk));
  }
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // With no primary monitor set, the first monitor stands in; with zero monitors primary_monitor
  // stays empty.
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  s.primary_monitor = monitor_of(primary);
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      // Screen coordinates of the pointer; cursor stays unset when the display has no seat or the
      // seat no pointer.
      gdk_device_get_position(pointer, nullptr, &x, &y);
      s.cursor = Point{x, y};
    }
  }
  gboolean dark = FALSE;
  g_autofree gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme_name,
               nullptr);
  // Either the preference flag or a theme name containing lowercase "dark" gives "dark":
  // "Adwaita-dark" gives "dark", while "HighContrast" gives "light". The match is case-sensitive.
  bool dark_name = theme_name && std::string_view(theme_name).find("dark") != std::string_view::npos;
  s.theme = (dark || dark_name) ? "dark" : "light";
  return s;
}

// Only StartDragging can fail and return a message; every other action returns nullopt whatever
// GTK then does.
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
    // Chooses from the state at this moment: a maximized window is restored, any other is
    // maximized.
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
      // Starts a window-manager move from the pointer's current root position with button 1, as a
      // press on a title bar would; there is no event here, so the current time stands in for its
      // timestamp.
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      break;
    }
  }
  return std::nullopt;
}

// Developer extras are on only when run() saw test_hooks set. An inspector that has a web view of
// its own is taken to be open, so calls alternate between closing and showing it.
std::optional<std::string> WebKitServices::toggle_devtools() {
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(rt_.view)))
    return "Developer tools are not available in this build.";
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(rt_.view);
  if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
  else webkit_web_inspector_show(inspector);
  return std::nullopt;
}

std::string WebKitServices::engine_version() {
  // Reports the three parts of the library's version as loaded at run time, joined with dots after
  // the name.
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version());
}

// ---- Work off the main thread ------------------------------------------------------------

// Tasks posted by workers for the main thread. One queue drained by one idle source at a
// time keeps them in the order posted (a download's last event before its reply). It is
// never freed: a worker may still post after run() has returned.
struct MainQueue {
  std::mutex guard;
  std::deque<std::function<void()>> tasks;
  // True while a drain is pending, so a burst of posts adds a single idle source and not one per
  // task.
  bool scheduled = false;
  // Cleared by close_main_queue; from then on post_to_main drops every task.
  bool open = true;
};

// Created on first use and never deleted, so a worker posting after run() has returned still finds
// a live mutex; the function-local static makes that first creation happen once even across
// threads.
MainQueue& main_queue() {
  static auto* queue = new MainQueue;
  return *queue;
}

gboolean drain_main_queue(gpointer) {
  MainQueue& q = main_queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.guard);
    // Takes every pending task at once and clears scheduled under the lock, so a task that posts
    // while this batch runs gets a fresh idle source of its own.
    batch.swap(q.tasks);
    q.scheduled = false;
  }
  // Runs in posting order with the lock released, so a task may call post_to_main without
  // deadlocking.
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}

void post_to_main(std::function<void()> task) {
  MainQueue& q = main_queue();
  std::lock_guard lock(q.guard);
  // After close_main_queue the task is destroyed unrun when this call returns.
  if (!q.open) return;
  q.tasks.push_back(std::move(task));
  if (q.scheduled) return;
  // Set under the same lock as the push: either the pending drain's swap picks up this task, or
  // this call adds the idle that will.
  q.scheduled = true;
  // g_idle_add_full is safe from any thread; it wakes the main context.
  g_idle_add_full(G_PRIORITY_DEFAULT, &drain_main_queue, nullptr, nullptr);
}

// After the loop nothing runs the queue; what is left there or posted later is dropped.
void close_main_queue() {
  MainQueue& q = main_queue();
  // Declared before the lock, so the lock is released first and the dropped tasks are destroyed
  // outside it; a destructor that posts then only meets the closed flag.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(q.guard);
  q.open = false;
  dropped.swap(q.tasks);
}

// Returns a message only when no thread can be started, which std::thread reports by throwing
// system_error.
std::optional<std::string> WebKitServices::run_in_background(std::function<void(const Post& post)> work) {
  // Detached: a transfer that is still running when the window closes must not hold the
  // program open. The work owns what it uses and reaches back only through the queue.
  try {
    std::thread([work = std::move(work)] {
      // The worker's only way back to the main thread: every post goes through the main queue.
      const Post post = &post_to_main;
      work(post);
    }).detach();
  } catch (const std::system_error& e) {
    return std::string(e.code().message());
  }
  return std::nullopt;
}

void WebKitServices::quit(int code) {
  // Recorded at once; run() returns it after gtk_main has returned.
  rt_.exit_status = code;
  // From an idle so the reply to the calling page is on its way first.
  g_idle_add(+[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// Order matters: find the program, check it can be executed, run the before_restart hook, start
// the new copy, and only then quit this one. A spawn that fails after the hook has run returns its
// message and leaves this copy running.
std::optional<std::string> WebKitServices::restart() {
  const std::filesystem::path& exe = rt_.program->path;
  if (exe.empty()) return "The program cannot find itself to restart (" + rt_.program->error + ").";
  // Checked first so that a restart that cannot happen leaves this copy as it was.
  if (::access(exe.c_str(), X_OK) != 0)
    return "The program could not be restarted (" + exe.string() + ": " + std::strerror(errno) + ").";
  if (rt_.hooks->before_restart) rt_.hooks->before_restart(*this);
  GError* gerror = nullptr;
  const char* argv[] = {exe.c_str(), nullptr};
  // All three standard streams carry over, as they would across an exec.
  auto flags = G_SPAWN_CHILD_INHERITS_STDIN;
  // No search path and no environment given: the new copy gets the path found for this one and
  // this process's environment.
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &gerror)) {
    // The message is copied before the error is freed, because the returned text is built after
    // that.
    std::string text = gerror->message;
    g_error_free(gerror);
    return "The program could not be restarted (" + text + ").";
  }
  // The new copy starts alongside this one, which leaves only after its reply has gone out,
  // through quit's idle.
  quit(0);
  return std::nullopt;
}

// ---- The bridge ---------------------------------------------------------------------------

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  // The handler exists only in the relay's world, which is injected only into the top
  // frame of our own documents; the document's address is what WebKit reports, not
  // anything the page says about itself.
  const char* uri = webkit_web_view_get_uri(rt->view);
  // An address WebKit cannot report becomes the empty string; the caller's label is the window's
  // label from the window table.
  bridge::Caller caller{rt->context->window.label, uri ? uri : "", true};
  std::string text;
  // A message that is not a string reaches the dispatcher as empty text; the dispatcher decides
  // what to answer.
  if (jsc_value_is_string(value)) {
    g_autofree char* s = jsc_value_to_string(value);
    text = s ? s : "";
  }
  // The answer may come later than this handler's return, so the reply is kept alive; the answer
  // callback below drops this reference.
  webkit_script_message_reply_ref(reply);
  // The reply is a string value made in the message's own context (a JavaScriptCore
  // context of our own in this process would stall the web process's start).
  auto* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  // The callback owns one reference each to reply and js and releases both after returning the
  // value, so it has to run exactly once for them to be freed.
  rt->dispatcher.handle(caller, text, [reply, js](std::string answer) {
    g_autoptr(GBytes) bytes = g_bytes_new(answer.data(), answer.size());
    g_autoptr(JSCValue) v = jsc_value_new_string_from_bytes(js, bytes);
    webkit_script_message_reply_return_value(reply, v);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  // TRUE tells WebKit a reply will be given, possibly later through the callback.
  return TRUE;
}

void add_user_script(WebKitUserContentManager* manager, std::string_view source, WebKitUserContentInjectedFrames frames,
                     const char* world, bool own_origin_only) {
  std::string own = std::string(config::kOrigin) + "/*";
  const gchar* allow[] = {own.c_str(), nullptr};
  std::string code(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(code.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               own_origin_only ? allow : nullptr, nullptr)
            : webkit_user_script_new(code.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                     own_origin_only ? allow : nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps what it needs, so the reference made here is dropped straight away.
  webkit_user_script_unref(script);
}

// The relay runs in its own world and the page bridge in the main world, both only in the top
// frame of our origin; link interception goes into every frame of any origin. The handler is
// registered in the relay's world, and the signal is connected with the handler's name as its
// detail.
void install_bridge(Runtime& rt, WebKitUserContentManager* manager) {
  std::string world(bridge::kRelayWorld);
  std::string handler(bridge::kMessageHandler);
  add_user_script(manager, bridge::relay_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world.c_str(), true);
  add_user_script(manager, bridge::page_bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr, true);
  add_user_script(manager, bridge::link_interception_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr, false);
  std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&on_script_message), &rt);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());
}

// Debug lines go through GLib's log under the "nuvo" domain; every other level is written straight
// to stderr with a "[nuvo]" prefix.
void glib_log_sink(log::Level level, std::string_view message) {
  std::string text(message);
  if (level == log::Level::Debug) {
    // Shown with G_MESSAGES_DEBUG=nuvo, GLib's own switch; the host reads no settings.
    g_log("nuvo", G_LOG_LEVEL_DEBUG, "%s", text.c_str());
  } else {
    std::fprintf(stderr, "[nuvo] %s\n", text.c_str());
  }
}

// The trailing slash makes this a prefix of paths under the origin only, not of any longer origin
// that begins with the same text.
std::string origin_prefix() {
  return std::string(config::kOrigin) + "/";
}

// Ends a scheme request with a not-found GIO error; the error is freed once WebKit has it.
void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Serves one request on the registered scheme from the embedded store, with data being the Runtime
// registered in run().
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the host's own origin is served; "nuvo://elsewhere/" is not ours to answer.
  std::string_view u = uri ? uri : "";
  std::string prefix = origin_prefix();
  // The exact origin or a path below it passes; everything else on the scheme gets not found.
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
  // The bytes take the heap string as their data, and its free function deletes it when the bytes
  // are released.
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream keeps its own reference to the bytes, and with them body, so dropping this one
  // leaves the data in place for the response.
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

// Lets the window_event hook see the close request, then returns FALSE so GTK carries on and
// destroys the window; the destroy handler in run() ends the loop.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  if (rt->hooks->window_event)
    rt->hooks->window_event(rt->context->window.label, WindowEvent::CloseRequested, rt->services);
  return FALSE;  // let the window close
}

#if NUVO_TEST_HOOKS
// Seconds on the monotonic clock as a double with the nanoseconds as its fraction, unaffected by
// changes to the wall clock.
double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Prints the root-rendered marker at most once; an evaluation error, such as one from a page that
// has gone away, is ignored and the next poll tries again.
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

// Asks the page every 25 ms how many children the element with id "root" has; the timer stops
// itself once root_rendered is set.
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
  // Each finished load adds another timer; every one of them ends at its next tick after
  // root_rendered is set.
  g_timeout_add(25, &poll_root, data);
}

// Test builds take instructions on standard input, one per line, so a window test can
// act as the page would and see what it got back:
//   eval <tag> <function body>   runs in the page's world, prints "result <tag> <json>"
//                                 or "result <tag> error <message>"
//   load-html <base-uri>         replaces the page with a small document of that address
//   load <uri>                   navigates the web view
void print_result(const std::string& tag, std::string_view kind, std::string text) {
  // Line breaks become spaces, so every result is exactly one stdout line for the test to read.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  // kind is "error " with its own trailing space, or empty, so it runs straight into the text.
  std::printf("[nuvo-test] result %s %s%s\n", tag.c_str(), kind.data(), text.c_str());
  std::fflush(stdout);
}

void on_eval_done(GObject* object, GAsyncResult* result, gpointer data) {
  // Takes over the tag allocated in on_test_line, so it is freed on both the error and the success
  // path.
  std::unique_ptr<std::string> tag(static_cast<std::string*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (error) {
    print_result(*tag, "error ", error->message);
    g_error_free(error);
    return;
  }
  // A value with no JSON form, or no value at all, prints as "null".
  g_autofree char* json = value ? jsc_value_to_json(value, 0) : nullptr;
  print_result(*tag, "", json ? json : "null");
  if (value) g_object_unref(value);
}

void read_test_command(GDataInputStream* input, Runtime* rt);

void on_test_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  auto* input = G_DATA_INPUT_STREAM(source);
  gsize length = 0;
  // Null at the end of standard input or on a read error; the stream's reference is then dropped
  // and no further read is queued.
  g_autofree char* line = g_data_input_stream_read_line_finish_utf8(input, result, &length, nullptr);
  if (!line) {
    g_object_unref(input);
    return;
  }
  std::string_view text(line, length);
  // The verb runs up to the first space. For "eval t1 return 1+1" the verb is "eval", the tag "t1"
  // and the body "return 1+1"; a line with no space is a verb with empty rest, and unknown verbs
  // are ignored.
  auto word_end = text.find(' ');
  std::string_view verb = text.substr(0, word_end);
  std::string_view rest = word_end == std::string_view::npos ? "" : text.substr(word_end + 1);
  if (verb == "eval") {
    auto tag_end = rest.find(' ');
    // Heap-allocated because it has to outlive this call; on_eval_done frees it.
    auto* tag = new std::string(rest.substr(0, tag_end));
    std::string body(tag_end == std::string_view::npos ? "" : rest.substr(tag_end + 1));
    webkit_web_view_call_async_javascript_function(rt->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   &on_eval_done, tag);
  } else if (verb == "load-html") {
    std::string base(rest);
    webkit_web_view_load_html(rt->view, "<!doctype html><html><body><p>elsewhere</p></body></html>", base.c_str());
  } else if (verb == "load") {
    std::string uri(rest);
    webkit_web_view_load_uri(rt->view, uri.c_str());
  }
  // The next read is queued only after a line is handled, so commands are taken in order with one
  // read pending at a time.
  read_test_command(input, rt);
}

void read_test_command(GDataInputStream* input, Runtime* rt) {
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, &on_test_line, rt);
}

// WebKitWebDriver starts the program with its inspector address in WEBKIT_INSPECTOR_SERVER.
// Only then is the window's web view handed to the automation session, so a driven test sees
// the real window (bridge, store, policy) and no other window test changes behaviour.
bool automation_requested() {
  // An empty value counts the same as an unset one.
  const gchar* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
  return server != nullptr && *server != '\0';
}

// The session gets the program's single existing view, not a new one.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Runtime*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(rt->context->identity.package_name).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_web_view), rt);
}

void listen_for_test_commands(Runtime& rt) {
  // FALSE leaves file descriptor 0 open when the stream is freed.
  GInputStream* in = g_unix_input_stream_new(STDIN_FILENO, FALSE);
  GDataInputStream* data = g_data_input_stream_new(in);
  // The data stream holds its own reference to in, so this one can go.
  g_object_unref(in);
  read_test_command(data, &rt);
}
#endif

}  // namespace

// Reads the /proc/self/exe link. On failure the path is empty and the error text is kept;
// executable_dir and restart report that text.
ProgramLocation locate_program() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {{}, ec.message()};
  return {exe, {}};
}

// Returns nullopt when GTK cannot start or the view or window cannot be made, kSetupFailedStatus
// when the setup hook fails, and otherwise the status given to quit, 0 by default.
std::optional<int> run(const AppContext& ctx, const Hooks& hooks, const ProgramLocation& program) {
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  // Installed before anything below logs; reset after the loop and after a failed setup.
  log::set_sink(&glib_log_sink);

  // Sets context, hooks and program; every other member takes its default, and dispatcher is built
  // from *context.
  Runtime rt{&ctx, &hooks, &program};
  g_set_prgname(std::string(ctx.identity.package_name).c_str());
  g_set_application_name(std::string(ctx.identity.product_name).c_str());

  // Web storage (tokens, drafts) lives under the per-user application data directory so
  // it survives restarts; the cache goes where caches belong.
  std::string id(ctx.identity.identifier);
  // With identifier ID, storage goes to the user data directory's ID/webview and the cache to the
  // user cache directory's ID.
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), "webview", nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  GPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr)));
  GPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  std::string scheme(config::kScheme);
  // Handler data is &rt, which stays valid for as long as the loop runs.
  webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), &on_scheme_request, &rt, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  // Marked secure and CORS-enabled, so pages of the origin are treated as a secure context that
  // can make cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  install_bridge(rt, content.get());
  // The commands hook gets the dispatcher after the bridge is installed and before any page loads.
  if (hooks.commands) hooks.commands(rt.dispatcher, rt.services);

  gboolean automated = FALSE;
#if NUVO_TEST_HOOKS
  if (automation_requested()) {
    automated = TRUE;
    webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
    g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(&on_automation_started), &rt);
  }
#endif
  // is-controlled-by-automation is a construct property, so whether a WebDriver session is
  // expected has to be known before the view is made.
  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                              content.get(), "is-controlled-by-automation", automated, nullptr));
  if (!view_widget) return std::nullopt;
  rt.view = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(rt.view);
  // Developer tools and console lines on stdout are both switched on only by test_hooks.
  webkit_settings_set_enable_developer_extras(settings, ctx.settings.test_hooks);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, ctx.settings.test_hooks);

  const config::WindowSpec& spec = ctx.window;
  rt.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!rt.window) return std::nullopt;
  gtk_window_set_title(GTK_WINDOW(rt.window), std::string(spec.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(rt.window), spec.width, spec.height);
  // The minimum applies to the content, so the web view carries it.
  gtk_widget_set_size_request(view_widget, spec.min_width, spec.min_height);
  gtk_container_add(GTK_CONTAINER(rt.window), view_widget);
  // The window is set fullscreen before it is first shown.
  if (spec.fullscreen) gtk_window_fullscreen(GTK_WINDOW(rt.window));
  g_signal_connect(rt.window, "delete-event", G_CALLBACK(&on_delete), &rt);
  // Destroying the window ends gtk_main; run() then returns the exit status set so far.
  g_signal_connect(rt.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
#if NUVO_TEST_HOOKS
  g_signal_connect(view_widget, "load-changed", G_CALLBACK(&on_load_changed), &rt);
  listen_for_test_commands(rt);
#endif

  // The first page is the origin, a slash and the window table's content, e.g. content
  // "index.html" gives the origin followed by "/index.html".
  std::string start = std::string(config::kOrigin) + "/" + std::string(spec.content);
  webkit_web_view_load_uri(rt.view, start.c_str());
  gtk_widget_show_all(rt.window);

  // Setup runs with the page loading and the window shown but before the loop; if it fails, run()
  // returns without entering the loop.
  if (hooks.setup && !hooks.setup(rt.services)) {
    close_main_queue();
    log::reset_sink();
    return kSetupFailedStatus;
  }
  gtk_main();
  // Once the loop has ended, nothing drains the queue, so it is closed and anything still posted
  // is dropped.
  close_main_queue();
  log::reset_sink();
  return rt.exit_status;
}

}  // namespace nuvo::platform
