// What the platform does for the core: processes, the page, the window. The core's rules
// (sidecar supervision, bridge commands) are written against this interface so that
// unit tests run them with a fake and only the backend touches GLib.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nuvo {

enum class Stream { Stdout, Stderr };

struct ExitStatus {
  std::optional<int> code;    // set when the child exited normally
  std::optional<int> signal;  // set when a signal ended it
};

// Callbacks for one child with piped streams, all on the main thread. Output arrives in
// chunks as read; `closed` follows the last chunk of a stream; `exited` comes once.
struct ChildEvents {
  std::function<void(Stream, std::string_view chunk)> output;
  std::function<void(Stream)> closed;
  std::function<void(ExitStatus)> exited;
};

struct Spawned {
  // Set when the child started; 0 when it had already exited and been reaped by the
  // time its id was asked for (the id is then no longer its own).
  std::optional<std::uint32_t> pid;
  std::string error;  // the system's text when the child could not be started
};

struct Point {
  int x = 0, y = 0;
};
struct Size {
  int width = 0, height = 0;
};
struct Monitor {
  std::string name;
  Point position;
  Size size;
  double scale_factor = 1;
};

// One snapshot of the window, in logical pixels.
struct WindowState {
  std::string title;
  Point inner_position, outer_position;
  Size inner_size, outer_size;
  double scale_factor = 1;
  std::optional<Monitor> current_monitor, primary_monitor;
  std::optional<Point> cursor;       // absent when the pointer cannot be located
  std::optional<std::string> theme;  // "light" or "dark" when the desktop says
  bool fullscreen = false, minimized = false, maximized = false, focused = false, decorated = true, resizable = true,
       maximizable = true, minimizable = true, closable = true, visible = true, enabled = true, always_on_top = false;
};

enum class WindowAction { Close, Minimize, Maximize, ToggleMaximize, StartDragging };

// Queues a task for the main thread; callable from any thread. Tasks run in the order
// they were posted. Once the event loop has ended they are dropped, so a worker that
// outlives the window can still post safely.
using Post = std::function<void(std::function<void()> task)>;

class Services {
 public:
  virtual ~Services() = default;

  // Starts a program found through the executable search path with its standard streams
  // detached, and does not wait for it. Returns the system's error text on failure.
  virtual std::optional<std::string> launch_detached(const std::vector<std::string>& argv) = 0;
  // Starts argv[0] (a path, no search) with all three standard streams piped to the host.
  virtual Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events) = 0;
  // Ends a child started by spawn_piped; refuses (error text) any other process.
  virtual std::optional<std::string> kill_child(std::uint32_t pid) = 0;
  // One line on the host's standard output.
  virtual void print_line(std::string_view line) = 0;

  // The per-user data location (the application's folder goes under it), if any.
  virtual std::optional<std::filesystem::path> user_data_dir() = 0;
  // Directory the program was started from (as read at startup), or the reason it
  // cannot be found.
  virtual std::optional<std::filesystem::path> executable_dir(std::string& error) = 0;
  virtual std::uint32_t own_pid() = 0;

  // Delivers an application event to the page's listeners (only to a page of our origin).
  virtual void deliver_event(std::string_view event, const nlohmann::json& payload) = 0;

  virtual WindowState window_state() = 0;
  virtual std::optional<std::string> window_act(WindowAction action) = 0;
  virtual std::optional<std::string> toggle_devtools() = 0;
  virtual std::string engine_version() = 0;

  // Runs `work` on a thread of its own; it reports back only through the `Post` it gets.
  // The work must not touch the platform or anything the main thread owns. Returns the
  // system's reason when no thread could be started (the work then never runs).
  virtual std::optional<std::string> run_in_background(std::function<void(const Post& post)> work) = 0;

  // Ends the event loop; the program exits with `code`.
  virtual void quit(int code) = 0;
  // Starts a fresh copy of the program from where it was started (not wherever
  // /proc/self/exe points by then: an update may have swapped the directory), then quits.
  virtual std::optional<std::string> restart() = 0;
};

}  // namespace nuvo
