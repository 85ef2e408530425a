// The real program in a real X window (run under Xvfb): it starts, serves the client from
// its own table, keeps its minimum size and ends when the window is closed; with a fake
// local model server beside a copy of it, it supervises that server and bridges the page.
#include "support/window_support.hpp"

using namespace nuvo::test;
namespace fs = std::filesystem;

TEST(Window, ShowsTheEmbeddedClientKeepsItsMinimumAndClosesTheProgram) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";

  // A user with no remembered window: the configured size on this 1920x1080 screen.
  char pattern[] = "/tmp/nuvo-window-XXXXXX";
  const fs::path data = mkdtemp(pattern);
  Program program;
  program.start(NUVO_DESKTOP_PATH, {"XDG_DATA_HOME=" + data.string()});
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

  // The next start opens at the size it was left at, not the configured one.
  Program again;
  again.start(NUVO_DESKTOP_PATH, {"XDG_DATA_HOME=" + data.string()});
  ASSERT_TRUE(again.wait_for("[nuvo-test] root-rendered", std::chrono::seconds(60))) << again.output;
  auto reopened = visible_windows_named(display, "Nuvo");
  ASSERT_EQ(reopened.size(), 1u);
  XGetWindowAttributes(display, reopened[0], &attrs);
  EXPECT_EQ(attrs.width, 1024) << "the size left at the last close";
  EXPECT_EQ(attrs.height, 700);
  send_close_request(display, reopened[0]);
  EXPECT_EQ(again.wait_exit(std::chrono::seconds(15)), 0);
  std::error_code ignored;
  fs::remove_all(data, ignored);
  XCloseDisplay(display);
}

// ---- The sidecar and the bridge, with a copy of the program in a sandbox -------------------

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
  ASSERT_TRUE(program.wait_for("[sidecar] [nuvo-llm] model loaded again\n", std::chrono::seconds(10)))
      << program.output;
  std::string heard;
  program.wait_until([&] { return (heard = program.eval("return window.heard;")).find("],[") != std::string::npos; },
                     std::chrono::seconds(10));
  EXPECT_EQ(heard, R"([["sidecar-ready",null],["sidecar-ready",null]])");

  auto echoed = lines_of(program.output);
  auto has = [&](const std::string& line) { return std::find(echoed.begin(), echoed.end(), line) != echoed.end(); };
  for (const char* line :
       {"[sidecar] hello from stdout", "[sidecar] warming up on stderr", "[sidecar] bad \xEF\xBF\xBD byte",
        "[sidecar] [nuvo-llm] model", "[sidecar] [nuvo-llm] model loaded from /models/demo.gguf"})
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
  EXPECT_NE(program.errors.find("[nuvo] failed to spawn LLM sidecar (Failed to execute child process"),
            std::string::npos)
      << program.errors;
  EXPECT_NE(program.errors.find("); running without local AI\n"), std::string::npos);

  // What the client's desktop checks look for; the handler itself is out of the page's reach.
  EXPECT_EQ(
      program.eval("return [typeof window.__NUVO__.invoke, window.__NUVO_DESKTOP__, "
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
  for (const auto& c : cases)
    EXPECT_EQ(program.eval("return await window.__NUVO__." + c.call + ";"), c.answer) << c.call;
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
  EXPECT_EQ(
      program.eval("return [typeof window.__NUVO__, typeof window.__NUVO_DESKTOP__, "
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

// The window has no address bar: whatever the page tries, it stays on our origin. A web
// address reaches the system browser once; anything else goes nowhere.
TEST(Navigation, TheWindowStaysOnItsOwnOriginAndWebAddressesGoToTheBrowser) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Sandbox box(false);
  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  // A mark on this document: a navigation that went ahead would replace it.
  ASSERT_EQ(program.eval("window.stillHere = true; return location.origin;"), "\"nuvo://localhost\"");
  // An inline script put into the document runs only with one of its nonces: the policy lets no
  // inline script run on its own.
  EXPECT_EQ(program.eval("const s = document.createElement('script'); s.textContent = 'window.injected = 1';"
                         "document.head.append(s); await new Promise(r => setTimeout(r, 200));"
                         "return typeof window.injected;"),
            "\"undefined\"");

  // Each attempt, then a moment for a navigation to happen if it were going to.
  const std::string settle =
      "await new Promise(r => setTimeout(r, 700));"
      "return [location.href.startsWith('nuvo://localhost/'), window.stillHere === true];";
  const std::string stayed = "[true,true]";
  EXPECT_EQ(program.eval("location.href = 'https://example.com/elsewhere?q=1'; " + settle), stayed);
  ASSERT_TRUE(box.wait_file("opened", std::chrono::seconds(10)));

  // A local file (WebKit refuses it before asking), a script address (the policy's
  // script-src has no 'unsafe-inline' once nonces are in it), a data document and windows
  // opened without a click (WebKit's pop-up rule) all leave the page as it was.
  program.errors.clear();
  for (const char* attempt : {"location.href = 'file:///etc/passwd'", "location.href = 'javascript:window.ran = 1'",
                              "location.assign('data:text/html,<p>x</p>')",
                              "window.opened = [window.open('https://example.org/new'), "
                              "window.open('nuvo://localhost/patients')]"}) {
    EXPECT_EQ(program.eval(std::string(attempt) + "; " + settle), stayed) << attempt;
  }
  EXPECT_EQ(program.eval("return [typeof window.ran, window.opened, typeof window.__NUVO__.invoke];"),
            R"(["undefined",[null,null],"function"])");
  program.pump(300);
  EXPECT_NE(program.errors.find("[nuvo] refused to navigate the window to a data: address\n"), std::string::npos)
      << program.errors;
  for (const auto& line : lines_of(program.errors)) {
    if (line.rfind("[nuvo] ", 0) == 0) {
      EXPECT_EQ(line.find("<p>"), std::string::npos) << "only the scheme is logged";
    }
  }
  EXPECT_EQ(box.read("opened-log"), "https://example.com/elsewhere?q=1\n") << "opened once, as sent";
  EXPECT_EQ(visible_windows_named(display, "Nuvo").size(), 1u);

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  XCloseDisplay(display);
}
