// The real program in a real X window (run under Xvfb): it starts, serves the client from
// its own table, keeps its minimum size and ends when the window is closed; with a fake
// local model server beside a copy of it, it supervises that server and bridges the page.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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
    std::vector<std::string> env = extra;
    for (char** v = environ; *v; ++v) {
      std::string entry(*v);
      std::string name = entry.substr(0, entry.find('='));
      bool overridden = false;
      for (const auto& x : extra) overridden = overridden || x.rfind(name + "=", 0) == 0;
      if (!overridden) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& x : env) envp.push_back(x.data());
    envp.push_back(nullptr);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(i[0], STDIN_FILENO);
      dup2(o[1], STDOUT_FILENO);
      dup2(e[1], STDERR_FILENO);
      for (int fd : {i[0], i[1], o[0], o[1], e[0], e[1]}) close(fd);
      execle(path.c_str(), path.c_str(), static_cast<char*>(nullptr), envp.data());
      _exit(127);
    }
    close(i[0]);
    close(o[1]);
    close(e[1]);
    in = i[1];
    out = o[0];
    err = e[0];
  }

  // Reads whatever both streams have within `ms`.
  void pump(int ms) {
    pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return;
    char buf[4096];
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
    std::string tag = "t" + std::to_string(++evals_);
    send("eval " + tag + " " + body);
    std::string marker = "[nuvo-test] result " + tag + " ";
    bool answered = wait_until(
        [&] {
          auto at = output.find(marker);
          return at != std::string::npos && output.find('\n', at) != std::string::npos;
        },
        limit);
    if (!answered) return "no answer";
    auto at = output.find(marker) + marker.size();
    return output.substr(at, output.find('\n', at) - at);
  }

  void send(const std::string& command) {
    std::string line = command + "\n";
    EXPECT_EQ(write(in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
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
    for (int fd : {in, out, err})
      if (fd >= 0) close(fd);
  }

 private:
  int evals_ = 0;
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

// ---- The sidecar and the bridge, with a copy of the program in a sandbox -------------------

namespace {

namespace fs = std::filesystem;

void write_script(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool alive(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return false;
  auto close_paren = stat.rfind(')');
  return close_paren != std::string::npos && stat.size() > close_paren + 2 && stat[close_paren + 2] != 'Z';
}

// A temporary folder holding a copy of the program (optionally with the fake sidecar
// beside it), a data folder whose name is not UTF-8, and "kill" and "xdg-open" stand-ins
// that note how they were called before doing their part.
struct Sandbox {
  fs::path root;

  explicit Sandbox(bool with_sidecar) {
    char pattern[] = "/tmp/nuvo-window-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "app");
    fs::create_directories(root / "bin");
    fs::copy_file(NUVO_DESKTOP_PATH, root / "app" / "nuvo_desktop");
    if (with_sidecar) fs::copy_file(NUVO_FAKE_SIDECAR, root / "app" / "nuvo-llm-server");
    write_script(root / "bin" / "kill", "#!/bin/sh\necho \"$*\" >> \"$FAKE_SIDECAR_DIR/kill-log\"\nexec /bin/kill \"$@\"\n");
    write_script(root / "bin" / "xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_SIDECAR_DIR/opened.tmp\"\n"
                 "mv \"$FAKE_SIDECAR_DIR/opened.tmp\" \"$FAKE_SIDECAR_DIR/opened\"\n");
  }
  ~Sandbox() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string program() const { return (root / "app" / "nuvo_desktop").string(); }
  std::vector<std::string> env(const std::string& mode = "") const {
    return {"PATH=" + (root / "bin").string() + ":/usr/bin:/bin",
            "XDG_DATA_HOME=" + (root / "data\xff").string(),
            "XDG_CACHE_HOME=" + (root / "cache").string(),
            "FAKE_SIDECAR_DIR=" + root.string(),
            "FAKE_SIDECAR_MODE=" + mode};
  }
  std::string read(const char* name) const { return read_file(root / name); }
  bool exists(const char* name) const { return fs::exists(root / name); }
  bool wait_file(const char* name, std::chrono::seconds limit) const {
    auto deadline = Clock::now() + limit;
    while (!exists(name) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return exists(name);
  }
};

Window the_window(Display* display) {
  auto windows = visible_windows_named(display, "Nuvo");
  return windows.size() == 1 ? windows[0] : 0;
}

std::vector<std::string> lines_of(const std::string& text) {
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

constexpr auto kStartLimit = std::chrono::seconds(60);

}  // namespace

TEST(Sidecar, EchoesItsOutputAnnouncesReadinessToThePageAndIsKilledOnClose) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";
  Sandbox box(true);
  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  ASSERT_TRUE(box.wait_file("pid", std::chrono::seconds(10)));
  pid_t sidecar = std::stoi(box.read("pid"));

  // Listen first, then let the fake sidecar print its ready line (twice: both count).
  EXPECT_EQ(program.eval("window.heard = []; await window.__NUVO__.event.listen('sidecar-ready', e => "
                         "window.heard.push([e.event, e.payload])); return 'listening';"),
            "\"listening\"");
  std::ofstream(box.root / "go").close();
  ASSERT_TRUE(program.wait_for("[sidecar] [nuvo-llm] model loaded again\n", std::chrono::seconds(10))) << program.output;
  std::string heard;
  program.wait_until([&] { return (heard = program.eval("return window.heard;")).find("],[") != std::string::npos; },
                     std::chrono::seconds(10));
  EXPECT_EQ(heard, R"([["sidecar-ready",null],["sidecar-ready",null]])");

  auto echoed = lines_of(program.output);
  auto has = [&](const std::string& line) { return std::find(echoed.begin(), echoed.end(), line) != echoed.end(); };
  for (const char* line : {"[sidecar] hello from stdout", "[sidecar] warming up on stderr",
                           "[sidecar] bad \xEF\xBF\xBD byte", "[sidecar] [nuvo-llm] model",
                           "[sidecar] [nuvo-llm] model loaded from /models/demo.gguf"})
    EXPECT_TRUE(has(line)) << line << "\n" << program.output;
  EXPECT_FALSE(has("[sidecar] ")) << "blank lines are not echoed";

  auto args = lines_of(box.read("args"));
  ASSERT_EQ(args.size(), 8u) << box.read("args");
  EXPECT_EQ(args[0], "--port");
  EXPECT_EQ(args[1], "8765");
  EXPECT_EQ(args[2], "--origin");
  EXPECT_EQ(args[3], "nuvo://localhost");
  EXPECT_EQ(args[4], "--model-dir");
  EXPECT_EQ(args[5], (box.root / "data\xEF\xBF\xBD" / "app.nuvo.desktop" / "models").string());
  EXPECT_EQ(args[6], "--parent-pid");
  EXPECT_EQ(args[7], std::to_string(program.pid));
  EXPECT_TRUE(fs::is_directory(box.root / "data\xff" / "app.nuvo.desktop"));
  EXPECT_TRUE(alive(sidecar));

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  EXPECT_EQ(box.read("kill-log"), "-9 " + std::to_string(sidecar) + "\n");
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (alive(sidecar) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(alive(sidecar)) << "no sidecar is left behind";
  XCloseDisplay(display);
}

TEST(Sidecar, OneThatCrashedEarlyIsNotKilledOnClose) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Sandbox box(true);
  Program program;
  program.start(box.program(), box.env("crash"));
  ASSERT_TRUE(program.wait_for("[sidecar] about to crash", kStartLimit)) << program.output << program.errors;
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit));
  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  EXPECT_FALSE(box.exists("kill-log")) << "its id may have gone to another process: " << box.read("kill-log");
  XCloseDisplay(display);
}

TEST(Bridge, OurPageReachesTheHostOnlyThroughThePermittedCommands) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Sandbox box(false);
  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  program.pump(200);
  EXPECT_NE(program.errors.find("[nuvo] failed to spawn LLM sidecar (Failed to execute child process"), std::string::npos)
      << program.errors;
  EXPECT_NE(program.errors.find("); running without local AI\n"), std::string::npos);

  // What the client's desktop checks look for; the handler itself is out of the page's reach.
  EXPECT_EQ(program.eval("return [typeof window.__NUVO__.invoke, window.__NUVO_DESKTOP__, "
                         "document.documentElement.hasAttribute('data-nuvo-desktop'), "
                         "typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nuvo)];"),
            R"(["function",true,true,"undefined"])");

  struct Case {
    std::string call, answer;
  } cases[] = {
      {"invoke('open_external_url', {url: 'HTTPS://Example.COM/a?q=B'})", "null"},
      {"invoke('open_external_url', {url: 'mailto:a@b.c'})", "error Only http and https URLs can be opened."},
      {"invoke('open_external_url', {})", "error Missing argument \"url\" for open_external_url."},
      {"invoke('open_external_url', {url: 7})", "error Argument \"url\" of open_external_url must be a string."},
      {"invoke('shell.open', {path: 'https://example.com'})", "error The command \"shell.open\" is not allowed."},
      {"invoke('no.such.command')", "error The command \"no.such.command\" is not allowed."},
      {"invoke('open_external_url', {url: 'https://x/' + 'a'.repeat(2 * 1024 * 1024)})",
       "error The request is too large (the limit is 1 MiB)."},
      {"invoke('app.version')", "\"1.1.1\""},
      {"invoke('window.title')", "\"Nuvo\""},
      {"invoke('window.inner_size').then(s => [s.width, s.height])", "[1440,900]"},
      {"event.emit('nuvo-echo', {n: 1})", "null"},
  };
  EXPECT_EQ(program.eval("window.echoes = []; await window.__NUVO__.event.listen('nuvo-echo', e => "
                         "window.echoes.push(e.payload)); return true;"),
            "true");
  for (const auto& c : cases) EXPECT_EQ(program.eval("return await window.__NUVO__." + c.call + ";"), c.answer) << c.call;
  ASSERT_TRUE(box.wait_file("opened", std::chrono::seconds(10)));
  EXPECT_EQ(box.read("opened"), "HTTPS://Example.COM/a?q=B\n") << "exactly one opener, with the address as sent";
  EXPECT_EQ(program.eval("return window.echoes;"), R"([{"n":1}])");

  // An outside link with target "_blank" is held back (nothing opens, the page stays);
  // a link to our own origin is left to the web view.
  fs::remove(box.root / "opened");
  EXPECT_EQ(program.eval("const before = location.href; const held = [];"
                         "for (const href of ['https://example.com/', 'mailto:a@b.c', '#inside']) {"
                         "  const a = document.createElement('a'); a.href = href; a.target = '_blank';"
                         "  a.innerHTML = '<span>x</span>'; document.body.append(a);"
                         "  window.addEventListener('click', e => held.push(e.defaultPrevented), {once: true});"
                         "  a.firstChild.click(); a.remove(); }"
                         "await new Promise(r => setTimeout(r, 500)); return [held, location.href === before];"),
            "[[true,true,false],true]");
  EXPECT_FALSE(box.exists("opened"));

  // A document of another origin in the same window gets no bridge at all.
  program.send("load-html https://remote.invalid/");
  ASSERT_TRUE(program.wait_for("[nuvo-test] loaded https://remote.invalid/", std::chrono::seconds(20)));
  EXPECT_EQ(program.eval("return [typeof window.__NUVO__, typeof window.__NUVO_DESKTOP__, "
                         "document.documentElement.hasAttribute('data-nuvo-desktop'), "
                         "typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nuvo)];"),
            R"(["undefined","undefined",false,"undefined"])");

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  EXPECT_FALSE(box.exists("kill-log")) << "no sidecar, no kill";
  XCloseDisplay(display);
}
