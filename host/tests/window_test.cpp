// The real program in a real X window (run under Xvfb): it starts, serves the client from
// its own table, keeps its minimum size and ends when the window is closed.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would break its templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
  pid_t pid = -1;
  int out = -1;
  std::string output;

  void start(const char* path) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
  }

  // Reads stdout until `marker` appears or the deadline passes.
  bool wait_for(const std::string& marker, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (output.find(marker) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return output.find(marker) != std::string::npos;
      output.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Exit status, or -1 if the process is still running after `limit`.
  int wait_exit(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

std::vector<Window> visible_windows_named(Display* d, const char* title) {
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
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found.push_back(children[i]);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

void send_close_request(Display* d, Window w) {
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

}  // namespace

TEST(Window, ShowsTheEmbeddedClientKeepsItsMinimumAndClosesTheProgram) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";

  Program program;
  program.start(NUVO_DESKTOP_PATH);
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", std::chrono::seconds(60))) << program.output;
  EXPECT_NE(program.output.find("[nuvo-test] loaded nuvo://localhost/index.html"), std::string::npos);
  EXPECT_NE(program.output.find("[nuvo-test] served /index.html as /index.html"), std::string::npos);

  auto windows = visible_windows_named(display, "Nuvo");
  ASSERT_EQ(windows.size(), 1u) << "exactly one window";
  Window w = windows[0];

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, w, &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 1024);
  EXPECT_EQ(hints.min_height, 700);

  XWindowAttributes attrs{};
  XGetWindowAttributes(display, w, &attrs);
  EXPECT_EQ(attrs.width, 1440);
  EXPECT_EQ(attrs.height, 900);

  // Asking for less than the minimum (as a user dragging an edge would) leaves it at the minimum.
  XResizeWindow(display, w, 800, 600);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  XGetWindowAttributes(display, w, &attrs);
  EXPECT_GE(attrs.width, 1024);
  EXPECT_GE(attrs.height, 700);

  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0) << "closing the window ends the process";
  XCloseDisplay(display);
}
