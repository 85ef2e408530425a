// The bridge from the page's side: who may call, what a malformed call gets back, and
// what each command does on a fake platform.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/commands.hpp"
#include "bridge/navigation.hpp"
#include "bridge/page_scripts.hpp"
#include "store/store.hpp"
#include "support/fake_services.hpp"

using namespace nuvo;
using namespace nuvo::bridge;
using nlohmann::json;
using nuvo::test::FakeServices;

namespace {

// The caller every Bridge test uses unless it passes another: the main window's top document at
// the app's own origin.
const Caller kOurPage{"main", "nuvo://localhost/index.html", true};

// Each test gets a fresh context from the embedded store and a fake platform that records
// launches, spawns, events, window actions and the quit code, with nothing shared between tests.
class Bridge : public ::testing::Test {
 protected:
  std::unique_ptr<AppContext> context = build_context(store::embedded_store());
  FakeServices platform;
  // Declared after context and platform, so both are built before the dispatcher that holds them
  // and destroyed after it.
  Dispatcher dispatcher{*context, platform};

  // The reply object for one message, as the page would receive it.
  json send(std::string_view message, const Caller& caller = kOurPage) {
    std::optional<std::string> text;
    dispatcher.handle(caller, message, [&](std::string t) { text = std::move(t); });
    // Fails for any command that answers later; the shell.execute test calls handle directly for
    // that reason.
    EXPECT_TRUE(text) << "answered at once";
    // A null reply lets the test go on reporting failures instead of parsing nothing.
    return text ? json::parse(*text) : json();
  }
  json call(std::string_view cmd, json args = json::object(), const Caller& caller = kOurPage) {
    return send(json{{"id", "doc:1"}, {"cmd", cmd}, {"args", args}}.dump(), caller);
  }
  // The defaults are the opposite of the expected value, so a reply without "ok" fails the check
  // instead of passing by default.
  static std::string error_of(const json& reply) {
    EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
    return reply.value("error", "");
  }
  static json value_of(const json& reply) {
    EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
    return reply.value("value", json());
  }
  // Covers both ways of starting a process: the URL opener (launched) and the sidecar program
  // (spawned).
  bool nothing_started() const { return platform.launched.empty() && platform.spawned.empty(); }
};

}  // namespace

TEST(Permissions, TheSetIsSortedGrantsTheClientsCommandsAndNotTheGenericOpener) {
  const auto& set = default_permissions();
  EXPECT_TRUE(std::is_sorted(set.commands.begin(), set.commands.end()));
  for (auto cmd : {"open_external_url", "updater.check", "updater.download_and_install", "process.restart",
                   "event.listen", "shell.execute", "window.close"})
    EXPECT_TRUE(is_granted(set, cmd)) << cmd;
  // The generic opener is not granted, even though open_external_url is.
  EXPECT_FALSE(is_granted(set, "shell.open"));
  ASSERT_EQ(set.spawn_scope.size(), 1u);
  EXPECT_EQ(set.spawn_scope[0].name, "binaries/nuvo-llm-server");
}

// refusal gives nullopt for a permitted caller, or else the message the page will see.
TEST(Permissions, OnlyTheTopDocumentOfOurOriginInTheMainWindow) {
  struct Case {
    Caller caller;
    std::optional<std::string> refusal;
  } cases[] = {
      {{"main", "nuvo://localhost/index.html", true}, std::nullopt},
      {{"main", "nuvo://localhost", true}, std::nullopt},
      {{"main", "nuvo://localhost?x#y", true}, std::nullopt},
      {{"main", "https://example.com/", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "nuvo://localhost.evil.example/", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "nuvo://localhost:8080/", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "nuvo://localhost@evil/", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "about:blank", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "", true}, "Native commands are only available to Nuvo's own pages."},
      {{"main", "nuvo://localhost/index.html", false}, "Native commands are only available to Nuvo's own pages."},
      {{"other", "nuvo://localhost/index.html", true}, "This window may not use native commands."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal(default_permissions(), c.caller, "app.version"), c.refusal) << c.caller.document_uri;
  // A fully permitted caller with an ungranted command gets the command-specific message instead.
  EXPECT_EQ(refusal(default_permissions(), kOurPage, "shell.open"), "The command \"shell.open\" is not allowed.");
}

TEST(ExternalUrl, OnlyWebAddressesWhateverTheirCaseAndPassedOnUnchanged) {
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://example.com/a?b=C", true},
      {"HTTPS://Example.COM/Path", true},
      {"Http://x", true},
      {"http://", true},
      {" https://example.com", false},
      {"mailto:a@b.c", false},
      {"tel:+15551234", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/relative/path", false},
      {"", false},
      {"https:/one-slash", false},
  };
  for (const auto& c : cases) {
    auto argv = external_url_command(c.url);
    EXPECT_EQ(argv.has_value(), c.opens) << c.url;
    if (argv) {
      // The URL is passed as one argument, exactly as given, after the opener's name.
      EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", c.url}));
    }
  }
}

TEST_F(Bridge, OpenExternalUrlStartsTheOpenerOrSaysWhyNot) {
  EXPECT_TRUE(value_of(call("open_external_url", {{"url", "HTTPS://Example.com/X"}})).is_null());
  // Shows the URL reaches the opener with its original capitals, not lowercased.
  EXPECT_EQ(platform.launched, (std::vector<std::vector<std::string>>{{"xdg-open", "HTTPS://Example.com/X"}}));

  platform.launched.clear();
  EXPECT_EQ(error_of(call("open_external_url", {{"url", "mailto:a@b.c"}})), "Only http and https URLs can be opened.");
  EXPECT_TRUE(nothing_started());

  // Makes the fake's next launch fail; the bridge returns that message word for word as the error.
  platform.launch_error = "Failed to execute child process “xdg-open” (No such file or directory)";
  EXPECT_EQ(error_of(call("open_external_url", {{"url", "https://x"}})), *platform.launch_error);
}

TEST_F(Bridge, BadCallsAreRejectedWithAClearErrorAndStartNothing) {
  // The padding alone is kMaxMessageBytes long, so the whole message is over the limit however the
  // rest is encoded.
  std::string huge = json{{"id", 1},
                          {"cmd", "open_external_url"},
                          {"args", {{"url", "https://x/" + std::string(kMaxMessageBytes, 'a')}}}}
                         .dump();
  struct Case {
    std::string message;
    json id;
    std::string error;
  } cases[] = {
      {R"({"id":1,"cmd":"open_external_url","args":{}})", 1, "Missing argument \"url\" for open_external_url."},
      {R"({"id":2,"cmd":"open_external_url","args":{"url":null}})", 2,
       "Missing argument \"url\" for open_external_url."},
      {R"({"id":3,"cmd":"open_external_url","args":{"url":42}})", 3,
       "Argument \"url\" of open_external_url must be a string."},
      {R"({"id":4,"cmd":"open_external_url","args":{"url":["https://x"]}})", 4,
       "Argument \"url\" of open_external_url must be a string."},
      {R"({"id":5,"cmd":"open_external_url","args":"https://x"})", 5,
       "The arguments of a command must be a JSON object."},
      {R"({"id":6,"cmd":"no_such_command"})", 6, "The command \"no_such_command\" is not allowed."},
      {R"({"id":7,"cmd":"shell.open","args":{"path":"https://x"}})", 7, "The command \"shell.open\" is not allowed."},
      {R"({"id":8,"cmd":""})", 8, "The request names no valid command."},
      {R"({"id":9,"cmd":17})", 9, "The request names no valid command."},
      {R"({"cmd":"app.version"})", nullptr, "The request has no valid id."},
      {R"({"id":{"x":1},"cmd":"app.version"})", nullptr, "The request has no valid id."},
      {R"({"id":"doc:1","cmd":"open_external_url","args":{"url":"https://x"})", nullptr,
       "The request is not a valid JSON object."},
      {R"(["open_external_url"])", nullptr, "The request is not a valid JSON object."},
      {"", nullptr, "The request is not a valid JSON object."},
      {huge, nullptr, "The request is too large (the limit is 1 MiB)."},
  };
  for (const auto& c : cases) {
    json reply = send(c.message);
    // Failure output is cut to 80 characters because of the oversized case.
    EXPECT_EQ(reply["id"], c.id) << c.message.substr(0, 80);
    EXPECT_EQ(error_of(reply), c.error) << c.message.substr(0, 80);
  }
  // None of the malformed calls reached the platform.
  EXPECT_TRUE(nothing_started());
}

TEST_F(Bridge, CallsFromAnywhereButOurTopDocumentAreRefusedBeforeRunning) {
  // A foreign origin, a non-top frame, and another window, each tried against a launching, an
  // emitting and a quitting command.
  for (const Caller& caller :
       {Caller{"main", "https://evil.example/", true}, Caller{"main", "nuvo://localhost/", false},
        Caller{"second", "nuvo://localhost/", true}}) {
    EXPECT_FALSE(call("open_external_url", {{"url", "https://x"}}, caller)["ok"]);
    EXPECT_FALSE(call("event.emit", {{"event", "sidecar-ready"}}, caller)["ok"]);
    EXPECT_FALSE(call("process.exit", json::object(), caller)["ok"]);
  }
  EXPECT_TRUE(nothing_started());
  EXPECT_TRUE(platform.events.empty());
  // The refused process.exit left no quit code behind.
  EXPECT_FALSE(platform.quit_code);
}

TEST_F(Bridge, RepliesCarryTheCallersIdUnchanged) {
  json reply = send(R"({"id":"k3x:17","cmd":"app.version"})");
  // A string id comes back unchanged next to ok and value.
  EXPECT_EQ(reply, (json{{"id", "k3x:17"}, {"ok", true}, {"value", "1.1.1"}}));
  // 2^53−1, the largest integer a JavaScript number holds exactly: the id must come back as that
  // integer, not rounded or turned into a string.
  EXPECT_EQ(send(R"({"id":9007199254740991,"cmd":"app.name"})")["id"], 9007199254740991LL);
}

TEST_F(Bridge, EventsAreValidatedAndDeliveredToTheMainWindowOnly) {
  // event.listen answers null and records nothing in events; only the emits below are delivered.
  EXPECT_TRUE(value_of(call("event.listen", {{"event", "sidecar-ready"}, {"id", 1}})).is_null());
  EXPECT_TRUE(value_of(call("event.emit", {{"event", "nuvo:note"}, {"payload", {{"n", 1}}}})).is_null());
  EXPECT_TRUE(value_of(call("event.emit_to", {{"target", "main"}, {"event", "a"}})).is_null());
  // The target may be a bare label or an object with a label; an emit without a payload arrives
  // with a null payload.
  EXPECT_TRUE(
      value_of(call("event.emit_to", {{"target", {{"label", "main"}}}, {"event", "b"}, {"payload", 2}})).is_null());
  EXPECT_EQ(platform.events,
            (std::vector<std::pair<std::string, json>>{{"nuvo:note", {{"n", 1}}}, {"a", nullptr}, {"b", 2}}));

  EXPECT_EQ(error_of(call("event.emit_to", {{"target", "settings"}, {"event", "a"}})),
            "No window or web view is labelled \"settings\".");
  EXPECT_EQ(error_of(call("event.emit", {{"event", "a b"}})),
            "Event names may use only letters, digits, \"-\", \"/\", \":\" and \"_\".");
  EXPECT_EQ(error_of(call("event.listen", json::object())), "Missing argument \"event\" for event.listen.");
  // The three refused calls added no events to the three delivered earlier.
  EXPECT_EQ(platform.events.size(), 3u);
}

TEST_F(Bridge, ApplicationAndWindowQueriesAnswerFromTheContextAndThePlatform) {
  // Sets the fake window state the queries below read; no current monitor is set, so that query
  // answers null.
  platform.window.title = "Nuvo";
  platform.window.inner_size = {1440, 900};
  platform.window.maximized = true;
  platform.window.primary_monitor = Monitor{"Virtual-1", {0, 0}, {1920, 1080}, 1};
  struct Case {
    const char* cmd;
    json value;
  } cases[] = {
      {"app.version", "1.1.1"},
      {"app.name", "Nuvo"},
      {"app.identifier", "app.nuvo.desktop"},
      {"app.engine_version", "WebKitGTK 2.50.6"},
      {"app.supports_multiple_windows", false},
      {"window.get_all_windows", json::array({"main"})},
      {"window.title", "Nuvo"},
      {"window.inner_size", {{"width", 1440}, {"height", 900}}},
      {"window.is_maximized", true},
      {"window.is_fullscreen", false},
      {"window.current_monitor", nullptr},
      {"window.primary_monitor",
       {{"name", "Virtual-1"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"scale_factor", 1.0}}},
      {"webview.get_all_webviews", json::array({{{"label", "main"}, {"window_label", "main"}}})},
  };
  // value_of also checks that each reply is ok before comparing values.
  for (const auto& c : cases) EXPECT_EQ(value_of(call(c.cmd)), c.value) << c.cmd;
}

TEST_F(Bridge, GrantedCommandsThePlatformCannotDoAnswerPlainly) {
  struct Case {
    const char* cmd;
    json args;
    std::string error;
  } cases[] = {
      {"window.cursor_position", json::object(), "The pointer's position is not known."},
      {"window.activity_name", json::object(), "The command \"window.activity_name\" is not available on Linux."},
      {"path.join", {{"paths", {"a", "b"}}}, "The command \"path.join\" is not available in Nuvo Desktop."},
      {"tray.new", json::object(), "The command \"tray.new\" is not available in Nuvo Desktop."},
      {"webview.toggle_devtools", json::object(), "Developer tools are not available in this build."},
      {"resources.close", {{"rid", 3}}, "No resource with id 3 is held."},
      {"process.exit", {{"code", 300}}, "Argument \"code\" of process.exit must be between 0 and 255."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(call(c.cmd, c.args)), c.error) << c.cmd;
  // An exit code of 300 is refused before it reaches the platform, so no quit code is recorded.
  EXPECT_FALSE(platform.quit_code);
}

TEST_F(Bridge, AProvidedCommandAnswersOnlyWhenGranted) {
  int runs = 0;
  // Counts its runs, so the test can show the refused calls never reached it.
  auto answer = [&](const json& args, Respond respond) {
    ++runs;
    respond(Reply::of(args.value("quiet", false) ? "quiet" : "loud"));
  };
  dispatcher.provide("updater.check", answer);
  // Provided but never granted: providing a handler adds no permission.
  dispatcher.provide("updater.secret", answer);
  EXPECT_EQ(value_of(call("updater.check", {{"quiet", true}})), "quiet");
  EXPECT_EQ(error_of(call("updater.secret")), "The command \"updater.secret\" is not allowed.");
  EXPECT_EQ(error_of(call("updater.check", json::object(), Caller{"main", "https://evil.example/", true})),
            "Native commands are only available to Nuvo's own pages.");
  // Only the granted call from our page ran the handler.
  EXPECT_EQ(runs, 1);
}

TEST_F(Bridge, WindowActionsAndProcessControlReachThePlatform) {
  EXPECT_TRUE(value_of(call("window.minimize")).is_null());
  EXPECT_TRUE(value_of(call("window.toggle_maximize")).is_null());
  // Window actions reach the platform in the order they were called.
  EXPECT_EQ(platform.acts, (std::vector<WindowAction>{WindowAction::Minimize, WindowAction::ToggleMaximize}));
  // The fake's act error comes back as the command's error message, unchanged.
  platform.act_error = "The pointer cannot be found, so the window cannot be dragged.";
  EXPECT_EQ(error_of(call("window.start_dragging")), *platform.act_error);

  EXPECT_TRUE(value_of(call("process.exit", {{"code", 3}})).is_null());
  EXPECT_EQ(platform.quit_code, 3);
}

namespace {
// What the supervisor starts the local model server with, on the fake platform.
json supervisor_args() {
  // The exact list that shell.spawn compares against, position by position. The model directory is
  // built from the fake platform's data folder, so it changes if that folder does.
  return {"--port",
          "8765",
          "--origin",
          "nuvo://localhost",
          "--model-dir",
          (std::filesystem::temp_directory_path() / "nuvo-fake-services" / "app.nuvo.desktop" / "models").string(),
          "--parent-pid",
          "777"};
}
// Takes a copy of the argument list with one element replaced, so each case changes exactly one
// value.
json with(json args, std::size_t at, json value) {
  args[at] = std::move(value);
  return args;
}
}  // namespace

TEST_F(Bridge, SpawningIsLimitedToTheSidecarProgramWithTheSupervisorsArguments) {
  const std::string only_ours =
      "The program \"binaries/nuvo-llm-server\" may only be started with the arguments Nuvo itself gives it.";
  json ours = supervisor_args();
  json extra = ours;
  extra.push_back("--host");
  extra.push_back("0.0.0.0");
  json reordered = ours;
  // Swaps the first two flag-value pairs whole: every pair is still intact, but the order changes,
  // which is refused.
  std::swap(reordered[0], reordered[2]);
  std::swap(reordered[1], reordered[3]);
  struct Case {
    json args;
    std::string error;
  } refused[] = {
      {{{"program", "/bin/sh"}, {"args", {"-c", "id"}}}, "The program \"/bin/sh\" is not in the allowed scope."},
      {{{"program", "nuvo-llm-server"}}, "The program \"nuvo-llm-server\" is not in the allowed scope."},
      {{{"program", "binaries/../binaries/nuvo-llm-server"}},
       "The program \"binaries/../binaries/nuvo-llm-server\" is not in the allowed scope."},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", "--port 1"}},
       "Argument \"args\" of shell.spawn must be a list of strings."},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", {"--port", 1}}},
       "Argument \"args\" of shell.spawn must be a list of strings."},
      {json::object(), "Missing argument \"program\" for shell.spawn."},
      // The scoped program itself, with anything but the supervisor's exact command line.
      {{{"program", "binaries/nuvo-llm-server"}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", json::array()}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", {"--port", "; rm -rf /"}}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", with(ours, 1, "80")}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", with(ours, 3, "https://evil.example")}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", with(ours, 5, "/tmp/planted-models")}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", with(ours, 7, "1")}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", extra}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", reordered}}, only_ours},
      {{{"program", "binaries/nuvo-llm-server"}, {"args", json(ours.begin(), ours.end() - 2)}}, only_ours},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of(call("shell.spawn", c.args)), c.error) << c.args.dump();
  EXPECT_TRUE(nothing_started());

  // The fake hands out 4242 as the pid of each spawned child.
  json started = value_of(call("shell.spawn", {{"program", "binaries/nuvo-llm-server"}, {"args", ours}}));
  EXPECT_EQ(started, (json{{"pid", 4242}}));
  // The scoped name is swapped for the installed path, followed by the supervisor's arguments.
  std::vector<std::string> expected{"/opt/nuvo/nuvo-llm-server"};
  for (const auto& a : ours) expected.push_back(a.get<std::string>());
  EXPECT_EQ(platform.spawned[0], expected);
  // The complete line goes out as an event at once; the unfinished "tw" goes out only when the
  // stream closes.
  platform.output(4242, Stream::Stderr, "one\ntw");
  platform.close(4242, Stream::Stderr);
  EXPECT_EQ(platform.events[0].second, (json{{"pid", 4242}, {"stream", "stderr"}, {"line", "one"}}));
  EXPECT_EQ(platform.events[1].second["line"], "tw");

  // Only pids started through shell.spawn can be killed.
  EXPECT_EQ(error_of(call("shell.kill", {{"pid", 1}})), "No process with id 1 was started through shell.spawn.");
  EXPECT_TRUE(value_of(call("shell.kill", {{"pid", 4242}})).is_null());
  EXPECT_EQ(platform.killed, std::vector<std::uint32_t>{4242});
  // A death by signal reports a null code and the signal number.
  platform.exit(4242, ExitStatus{std::nullopt, 9});
  EXPECT_EQ(platform.events.back(),
            (std::pair<std::string, json>{"shell-terminated", {{"pid", 4242}, {"code", nullptr}, {"signal", 9}}}));
  // Once the child has exited its pid is forgotten, so a second kill is refused.
  EXPECT_EQ(error_of(call("shell.kill", {{"pid", 4242}})), "No process with id 4242 was started through shell.spawn.");
}

TEST_F(Bridge, ExecuteAnswersOnceTheChildHasExitedAndItsStreamsHaveClosed) {
  std::optional<json> reply;
  // Calls handle directly because the reply comes later than the call.
  dispatcher.handle(kOurPage,
                    json{{"id", 1},
                         {"cmd", "shell.execute"},
                         {"args", {{"program", "binaries/nuvo-llm-server"}, {"args", supervisor_args()}}}}
                        .dump(),
                    [&](std::string t) { reply = json::parse(t); });
  EXPECT_FALSE(reply);
  platform.output(4242, Stream::Stdout, "nuvo-llm 0.1\xFF\n");
  // The exit comes before stdout closes, to show that exiting alone does not trigger the reply.
  platform.exit(4242, ExitStatus{0, std::nullopt});
  platform.close(4242, Stream::Stdout);
  EXPECT_FALSE(reply) << "stderr is still open";
  platform.close(4242, Stream::Stderr);
  ASSERT_TRUE(reply);
  // The ill-formed byte in the output comes back as one replacement, with the rest of the line
  // kept.
  EXPECT_EQ((*reply)["value"],
            (json{{"code", 0}, {"signal", nullptr}, {"stdout", "nuvo-llm 0.1\xEF\xBF\xBD\n"}, {"stderr", ""}}));

  // The spawn failure message reaches the page word for word.
  platform.spawn_error = "Failed to execute child process “/opt/nuvo/nuvo-llm-server” (Permission denied)";
  EXPECT_EQ(error_of(call("shell.execute", {{"program", "binaries/nuvo-llm-server"}, {"args", supervisor_args()}})),
            *platform.spawn_error);
  // The data folder cannot be found: there is no command line of ours to compare with.
  platform.data_dir.reset();
  // Even the supervisor's own arguments get the wrong-arguments message here.
  EXPECT_EQ(error_of(call("shell.execute", {{"program", "binaries/nuvo-llm-server"}, {"args", supervisor_args()}})),
            "The program \"binaries/nuvo-llm-server\" may only be started with the arguments Nuvo itself gives it.");
}

TEST(PageScripts, EventDeliveryIsOneInertStringLiteral) {
  std::string script = event_delivery_script("nuvo:x", {{"text", "\");alert(1);(\"</script>\xE2\x80\xA8"}});
  std::string prefix = "window.__nuvoDeliver && window.__nuvoDeliver(";
  // Checks that the script starts with the prefix, which must come first and appear exactly once.
  ASSERT_EQ(script.rfind(prefix, 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 2), ");");
  // The argument is a single JSON string whose content is the message.
  json literal = json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2));
  ASSERT_TRUE(literal.is_string());
  // Decoding the literal gives back the full message, event name and payload alike, unchanged.
  EXPECT_EQ(json::parse(literal.get<std::string>()),
            (json{{"event", "nuvo:x"}, {"payload", {{"text", "\");alert(1);(\"</script>\xE2\x80\xA8"}}}}));
}

TEST(Navigation, TheTopFrameStaysOnOurOriginAndWebAddressesLeaveForTheBrowser) {
  struct Case {
    std::string uri;
    bool new_window;
    Navigation expect;
  };
  // Web addresses leave for the browser in any case, even from new-window requests. Our own pages
  // never open a second window. Lookalike hosts, other schemes, blob and data addresses, and a
  // leading space are refused.
  const Case cases[] = {
      {"nuvo://localhost/index.html", false, Navigation::Stay},
      {"nuvo://localhost/patients/7?tab=notes#top", false, Navigation::Stay},
      {"nuvo://localhost", false, Navigation::Stay},
      {"https://example.com/a", false, Navigation::OpenExternally},
      {"HTTP://Example.com/", false, Navigation::OpenExternally},
      {"https://example.com/a", true, Navigation::OpenExternally},
      {"nuvo://localhost/patients", true, Navigation::Refuse},  // never a second window
      {"nuvo://localhost.evil.example/", false, Navigation::Refuse},
      {"nuvo://localhost@evil.example/", false, Navigation::Refuse},
      {"nuvo://elsewhere/", false, Navigation::Refuse},
      {"file:///etc/passwd", false, Navigation::Refuse},
      {"javascript:alert(1)", false, Navigation::Refuse},
      {"data:text/html,<p>x</p>", true, Navigation::Refuse},
      {"blob:nuvo://localhost/0b5c", false, Navigation::Refuse},
      {"about:blank", false, Navigation::Refuse},
      {" https://example.com/", false, Navigation::Refuse},
      {"mailto:a@b.c", true, Navigation::Refuse},
      {"", false, Navigation::Refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(navigation_for(c.uri, c.new_window), c.expect) << c.uri << (c.new_window ? " (new window)" : "");

  // The message names only the scheme, so nothing else from the address, such as the token here,
  // appears in it.
  EXPECT_EQ(refused_navigation_message("javascript:fetch('https://x/?t='+token)", false),
            "refused to navigate the window to a javascript: address");
  EXPECT_EQ(refused_navigation_message("data:text/html,x", true), "refused to open a new window for a data: address");
  // The colon comes after a slash, so it does not count as ending a scheme.
  EXPECT_EQ(refused_navigation_message("/etc/pass:wd", false),
            "refused to navigate the window to an address without a scheme");
}

TEST(Navigation, OnlyOurOwnPagesMayRecord) {
  struct Case {
    std::string page;
    DeviceRequest request;
    bool granted;
  };
  // Only capture requests from our own origin are granted; other device requests are refused even
  // there, and so are capture requests made before any page has loaded.
  const Case cases[] = {
      {"nuvo://localhost/scribe", DeviceRequest::Capture, true},
      {"nuvo://localhost/m/hours?voice=1", DeviceRequest::Capture, true},
      {"nuvo://localhost/scribe", DeviceRequest::Other, false},  // location, notifications...
      {"nuvo://localhost.evil.example/", DeviceRequest::Capture, false},
      {"https://example.com/", DeviceRequest::Capture, false},
      {"about:blank", DeviceRequest::Capture, false},
      {"", DeviceRequest::Capture, false},  // no page yet
  };
  for (const auto& c : cases) EXPECT_EQ(grants_device(c.page, c.request), c.granted) << c.page;
}
