// What the window tests share: a copy of the program driven through its test hooks, its
// X window, and a sandbox to run it in.
#pragma once
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would break its templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace nuvo::test {

using Clock = std::chrono::steady_clock;

// A copy of the program run as a child with all three standard streams piped; output and errors
// hold what pump() has read so far, and eval() talks to it by lines on stdin.
struct Program {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
  std::string output, errors;

  // Runs `path` with the test's environment plus `extra` ("NAME=value" entries win).
  void start(const std::string& path, const std::vector<std::string>& extra = {}) {
    int i[2], o[2], e[2];
    ASSERT_EQ(pipe(i), 0);
    ASSERT_EQ(pipe(o), 0);
    ASSERT_EQ(pipe(e), 0);
    // Entries of extra go first, and an inherited entry is kept only when no extra entry sets the
    // same name: with extra {"PATH=/x"} and PATH=/usr/bin, HOME=/h inherited, the child gets
    // PATH=/x and HOME=/h.
    std::vector<std::string> env = extra;
    for (char** v = environ; *v; ++v) {
      std::string entry(*v);
      std::string name = entry.substr(0, entry.find('='));
      bool overridden = false;
      // rfind at position 0 tests for the prefix "NAME=", so HOME does not match HOMEDIR.
      for (const auto& x : extra) overridden = overridden || x.rfind(name + "=", 0) == 0;
      if (!overridden) env.push_back(entry);
    }
    // The argument array is built before fork, so the child only has to redirect and exec.
    std::vector<char*> envp;
    for (auto& x : env) envp.push_back(x.data());
    envp.push_back(nullptr);
    pid = fork();
    // ASSERT in a void function returns from start() early when fork fails.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(i[0], STDIN_FILENO);
      dup2(o[1], STDOUT_FILENO);
      dup2(e[1], STDERR_FILENO);
      for (int fd : {i[0], i[1], o[0], o[1], e[0], e[1]}) close(fd);
      execle(path.c_str(), path.c_str(), static_cast<char*>(nullptr), envp.data());
      // 127 tells the parent that exec failed, the shell's code for a command it could not run.
      _exit(127);
    }
    // The parent closes the child's ends so that reading out or err sees end of file once every
    // holder of the write ends has closed them.
    close(i[0]);
    close(o[1]);
    close(e[1]);
    in = i[1];
    out = o[0];
    err = e[0];
  }

  // Reads whatever both streams have within `ms`.
  void pump(int ms) {
    // A stream already closed is held as -1, which poll skips, so the other stream is still read.
    pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return;
    char buf[4096];
    // Any revents, a hangup included, leads to a read; zero bytes or an error closes that stream
    // for good.
    if (p[0].revents) {
      ssize_t n = read(out, buf, sizeof buf);
      if (n > 0) output.append(buf, static_cast<std::size_t>(n));
      else p[0].fd = -1, close(out), out = -1;
    }
    if (p[1].revents) {
      ssize_t n = read(err, buf, sizeof buf);
      if (n > 0) errors.append(buf, static_cast<std::size_t>(n));
      else close(err), err = -1;
    }
  }

  template <class Pred>
  bool wait_until(Pred done, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (!done()) {
      // Gives up at the deadline or once both streams are closed, when nothing more can arrive;
      // done() is checked once more so output read in the last pump still counts.
      if (Clock::now() >= deadline || (out < 0 && err < 0)) return done();
      pump(100);
    }
    return true;
  }

  // Until `marker` appears on stdout.
  bool wait_for(const std::string& marker, std::chrono::seconds limit) {
    return wait_until([&] { return output.find(marker) != std::string::npos; }, limit);
  }

  // Runs `body` as an async function in the page and returns its JSON result, or
  // "error <message>".
  std::string eval(const std::string& body, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // A fresh tag per call keeps an earlier answer from being taken for this one.
    std::string tag = "t" + std::to_string(++evals_);
    send("eval " + tag + " " + body);
    std::string marker = "[nuvo-test] result " + tag + " ";
    // Waiting for the newline after the marker keeps a half-read answer line from being returned.
    bool answered = wait_until(
        [&] {
          auto at = output.find(marker);
          return at != std::string::npos && output.find('\n', at) != std::string::npos;
        },
        limit);
    if (!answered) return "no answer";
    auto at = output.find(marker) + marker.size();
    // The text between the marker and the newline: for tag t1 and output "[nuvo-test] result t1
    // 42\n" this returns "42".
    return output.substr(at, output.find('\n', at) - at);
  }

  void send(const std::string& command) {
    std::string line = command + "\n";
    // A short write is marked as a failure but does not stop the test.
    EXPECT_EQ(write(in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  // Exit status, or -1 if the process is still running after `limit`.
  int wait_exit(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      // WNOHANG lets the loop check every 50 ms instead of blocking past the limit.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // A death by signal maps to 128 plus its number, so SIGKILL gives 137; pid becomes -1 so
        // the destructor does not signal a reaped process.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  ~Program() {
    if (pid > 0) {
      // Kills and reaps a child still running so no process or zombie outlives the test.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {in, out, err})
      if (fd >= 0) close(fd);
  }

 private:
  int evals_ = 0;
};

// Lists the top-level windows directly under the root that are viewable and whose WM_NAME equals
// title exactly.
inline std::vector<Window> visible_windows_named(Display* d, const char* title) {
  std::vector<Window> found;
  Window root_ret, parent;
  Window* children = nullptr;
  unsigned int n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    // GTK also keeps an unmapped client-leader window with the same name.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    // XFetchName can succeed without a name, so both are checked before strcmp.
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found.push_back(children[i]);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Sends the WM_DELETE_WINDOW protocol message a window manager sends when the user closes a
// window; XFlush pushes it out now rather than with the next request.
inline void send_close_request(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
}

namespace fs = std::filesystem;

inline void write_script(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the state field of /proc/<pid>/stat, two characters after the last ')', since the command
// name in parentheses may itself contain ')'; a missing file or a zombie ('Z') counts as not
// alive.
inline bool alive(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return false;
  auto close_paren = stat.rfind(')');
  return close_paren != std::string::npos && stat.size() > close_paren + 2 && stat[close_paren + 2] != 'Z';
}

// A temporary folder holding a copy of the program (optionally with the fake sidecar
// beside it), a data folder whose name is not UTF-8, and "kill" and "xdg-open" stand-ins
// that note how they were called before doing their part ("opened" holds the opener's
// last call, "opened-log" every call).
struct Sandbox {
  fs::path root;

  explicit Sandbox(bool with_sidecar) {
    char pattern[] = "/tmp/nuvo-window-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "app");
    fs::create_directories(root / "bin");
    fs::copy_file(NUVO_DESKTOP_PATH, root / "app" / "nuvo_desktop");
    if (with_sidecar) fs::copy_file(NUVO_FAKE_SIDECAR, root / "app" / "nuvo-llm-server");
    write_script(root / "bin" / "kill",
                 "#!/bin/sh\necho \"$*\" >> \"$FAKE_SIDECAR_DIR/kill-log\"\nexec /bin/kill \"$@\"\n");
    write_script(root / "bin" / "xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_SIDECAR_DIR/opened-log\"\n"
                 "printf '%s\\n' \"$@\" > \"$FAKE_SIDECAR_DIR/opened.tmp\"\n"
                 "mv \"$FAKE_SIDECAR_DIR/opened.tmp\" \"$FAKE_SIDECAR_DIR/opened\"\n");
  }
  ~Sandbox() {
    // A test that failed half-way may have left the fake sidecar waiting for "go".
    if (int pid = std::atoi(read_file(root / "pid").c_str()); pid > 0) {
      std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
      if (cmdline.find(root.string()) != std::string::npos) kill(pid, SIGKILL);
    }
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root, ignored);
  }

  std::string program() const { return (root / "app" / "nuvo_desktop").string(); }
  std::vector<std::string> env(const std::string& mode = "") const {
    // FAKE_SIDECAR_MODE is set even when mode is empty.
    return {"PATH=" + (root / "bin").string() + ":/usr/bin:/bin", "XDG_DATA_HOME=" + (root / "data\xff").string(),
            "XDG_CACHE_HOME=" + (root / "cache").string(), "FAKE_SIDECAR_DIR=" + root.string(),
            "FAKE_SIDECAR_MODE=" + mode};
  }
  std::string read(const char* name) const { return read_file(root / name); }
  bool exists(const char* name) const { return fs::exists(root / name); }
  // Polls every 50 ms and reports whether the file exists at the end, so one that arrives right at
  // the deadline still counts.
  bool wait_file(const char* name, std::chrono::seconds limit) const {
    auto deadline = Clock::now() + limit;
    while (!exists(name) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return exists(name);
  }
};

// Returns 0 unless exactly one visible window is titled "Nuvo", so two such windows read the same
// as none.
inline Window the_window(Display* display) {
  auto windows = visible_windows_named(display, "Nuvo");
  return windows.size() == 1 ? windows[0] : 0;
}

// Splits on '\n' without keeping separators: "a\nb" gives {"a","b"}, "a\n" gives {"a"} with no
// empty last line, and "" gives nothing.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    auto nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

inline constexpr auto kStartLimit = std::chrono::seconds(60);

}  // namespace nuvo::test
