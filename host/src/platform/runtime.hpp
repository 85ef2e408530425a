// What the backend's files share: the running window, the services the core asks of it,
// and where each concern lives. Internal to platform/; the rest of the host sees app.hpp.
#pragma once
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.hpp"
#include "nuvo_config.h"
#include "platform/app.hpp"
#include "platform/processes.hpp"

namespace nuvo::platform {

struct Runtime;

// What the core asks of the platform, answered with GTK and WebKitGTK. The methods are
// defined beside the concern they touch (window.cpp, bridge_relay.cpp, main_queue.cpp,
// services.cpp).
class WebKitServices final : public Services {
 public:
  explicit WebKitServices(Runtime& rt) : rt_(rt) {}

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

// One per run(), on its stack; every signal handler gets a pointer to it.
struct Runtime {
  const AppContext* context;
  const Hooks* hooks;
  const ProgramLocation* program;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool root_rendered = false;      // test builds: the first render has been reported
  bool host_load_pending = false;  // test builds: the next navigation is the test hooks' own
  int exit_status = 0;
  WebKitServices services{*this};
  bridge::Dispatcher dispatcher{*context, services};
};

// ---- window.cpp: the top-level window around the web view
// Builds the window from the window table and shows it; false when GTK cannot.
bool open_window(Runtime& rt, GtkWidget* view);

// ---- navigation.cpp: the top frame stays on our origin; web addresses go to the browser
void enforce_navigation_policy(Runtime& rt);

// ---- scheme.cpp: the custom scheme that serves the embedded store
void register_scheme(Runtime& rt, WebKitWebContext* context);

// ---- bridge_relay.cpp: the page scripts and the script-message handler with replies
void install_bridge(Runtime& rt, WebKitUserContentManager* manager);

// ---- main_queue.cpp: work posted to the main thread from any thread
void post_to_main(std::function<void()> task);
// After the loop nothing runs the queue; what is left there or posted later is dropped.
void close_main_queue();

#if NUVO_TEST_HOOKS
// ---- test_hooks.cpp: marker lines, stdin commands and WebDriver automation (test builds)
// Hands the web view to a WebDriver session when one asked for it; true when it did.
bool allow_automation(Runtime& rt, WebKitWebContext* context);
// Marker lines for page loads and the first render of the client's root.
void watch_page_loads(Runtime& rt);
void listen_for_test_commands(Runtime& rt);
void note_served(std::string_view path, std::string_view key);
#endif

}  // namespace nuvo::platform
