// The sidecar supervisor against a fake platform: what it starts, what it echoes and
// announces, and what the close request does in each state.
#include <gtest/gtest.h>
#include <unistd.h>

#include "sidecar/sidecar.hpp"
#include "support/fake_services.hpp"
#include "util/log.hpp"

using namespace nuvo;
using nuvo::test::FakeServices;

namespace {

// Only Error-level messages are collected. `SetUp` clears the list, so each test sees only its own
// errors.
std::vector<std::string> g_errors;
void capture(log::Level level, std::string_view message) {
  if (level == log::Level::Error) g_errors.emplace_back(message);
}

// The first field names the directory made under the data dir; the second is passed as `--origin`;
// the third is joined to the fake's executable directory, which gives /opt/nuvo/nuvo-llm-server.
const sidecar::Settings kSettings{"app.nuvo.desktop", "nuvo://localhost", "nuvo-llm-server"};

// Installs the capturing sink for each test and resets it afterwards, so logging from other tests
// is not collected.
class Supervisor : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    log::set_sink(&capture);
  }
  void TearDown() override { log::reset_sink(); }

  FakeServices platform;
  sidecar::SidecarState state;
};

}  // namespace

// `handle_line` trims the line and prefixes it with "[sidecar] ". Ready is set only when the
// exact, case-sensitive text "[nuvo-llm] model loaded" appears anywhere in the line, with one
// space. An invalid byte becomes U+FFFD, a trailing \r is trimmed, and a blank line gives no echo.
TEST(SidecarLines, EchoTrimmedAndAnnounceTheReadyText) {
  struct Case {
    std::string raw;
    std::optional<std::string> echo;
    bool ready;
  } cases[] = {
      {"   [nuvo-llm] model loaded from /m/x.gguf  ", "[sidecar] [nuvo-llm] model loaded from /m/x.gguf", true},
      {"[nuvo-llm] model", "[sidecar] [nuvo-llm] model", false},
      {"prefix [nuvo-llm] model loaded", "[sidecar] prefix [nuvo-llm] model loaded", true},
      {"[NUVO-LLM] MODEL LOADED", "[sidecar] [NUVO-LLM] MODEL LOADED", false},  // case-sensitive
      {"[nuvo-llm]  model loaded", "[sidecar] [nuvo-llm]  model loaded", false},
      {"bad \xFF byte\r", "[sidecar] bad \xEF\xBF\xBD byte", false},
      {"", std::nullopt, false},
      {" \t \r", std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto out = sidecar::handle_line(c.raw);
    EXPECT_EQ(out.echo, c.echo) << c.raw;
    EXPECT_EQ(out.ready, c.ready) << c.raw;
  }
}

// A partial chunk is held until its newline arrives, and an empty line is kept as "". `finish`
// returns the leftover once and nothing afterwards. With a bound of 4, "abcdefghij" is cut into
// abcd, efgh and ij.
TEST(SidecarLines, SplitterJoinsChunksAndBoundsLongLines) {
  sidecar::LineSplitter split;
  EXPECT_TRUE(split.feed("par").empty());
  EXPECT_EQ(split.feed("tial\nnext\n\nta"), (std::vector<std::string>{"partial", "next", ""}));
  EXPECT_EQ(split.finish(), "ta");
  EXPECT_EQ(split.finish(), std::nullopt);

  sidecar::LineSplitter small(4);
  EXPECT_EQ(small.feed("abcdefghij\nxy"), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(small.finish(), "xy");
}

// The port is fixed at 8765 here. The invalid byte in the models path becomes U+FFFD, and the
// host's pid is passed as `--parent-pid`.
TEST(SidecarCommand, EightArgumentsInOrderWithTheModelsPathAsText) {
  auto argv = sidecar::command_line("/opt/nuvo/nuvo-llm-server", "nuvo://localhost",
                                    "/home/u\xFF/.local/share/app.nuvo.desktop/models", 4321);
  EXPECT_EQ(argv, (std::vector<std::string>{
                      "/opt/nuvo/nuvo-llm-server", "--port", "8765", "--origin", "nuvo://localhost", "--model-dir",
                      "/home/u\xEF\xBF\xBD/.local/share/app.nuvo.desktop/models", "--parent-pid", "4321"}));
  EXPECT_EQ(sidecar::kill_command(4321), (std::vector<std::string>{"kill", "-9", "4321"}));
}

// The fake reports 777 as the host's pid and hands out 4242 for the child. `start` creates the app
// directory with its parents but leaves the models directory to the sidecar.
TEST_F(Supervisor, StartsTheProgramBesideTheExecutableAndRecordsIt) {
  auto dir = std::filesystem::temp_directory_path() / ("nuvo-sidecar-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  platform.data_dir = dir / "share";

  ASSERT_TRUE(sidecar::start(state, platform, kSettings));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "share" / "app.nuvo.desktop")) << "created with its parents";
  EXPECT_FALSE(std::filesystem::exists(dir / "share" / "app.nuvo.desktop" / "models")) << "left to the sidecar";
  ASSERT_EQ(platform.spawned.size(), 1u);
  EXPECT_EQ(platform.spawned[0], sidecar::command_line("/opt/nuvo/nuvo-llm-server", "nuvo://localhost",
                                                       dir / "share" / "app.nuvo.desktop" / "models", 777));
  EXPECT_EQ(sidecar::recorded(state), 4242u);
  EXPECT_TRUE(g_errors.empty());
  std::filesystem::remove_all(dir);
}

// Each stream is split separately: "[nuvo-llm] mo" waits on stdout until "del loaded ok" completes
// it, and blank or whitespace-only lines are dropped. The two ready lines, one finished only when
// stderr closes, give two "sidecar-ready" events with null payloads.
TEST_F(Supervisor, EchoesBothStreamsLineByLineAndAnnouncesEachReadyLine) {
  ASSERT_TRUE(sidecar::start(state, platform, kSettings));
  platform.output(4242, Stream::Stdout, "  hello  \n\n   \n[nuvo-llm] mo");
  platform.output(4242, Stream::Stderr, "warn: slow disk\n");
  platform.output(4242, Stream::Stdout, "del loaded ok\n[nuvo-llm] model\n");
  platform.output(4242, Stream::Stderr, "[nuvo-llm] model loaded again");
  platform.close(4242, Stream::Stderr);  // an unterminated last line still counts
  platform.close(4242, Stream::Stdout);

  EXPECT_EQ(
      platform.printed,
      (std::vector<std::string>{"[sidecar] hello", "[sidecar] warn: slow disk", "[sidecar] [nuvo-llm] model loaded ok",
                                "[sidecar] [nuvo-llm] model", "[sidecar] [nuvo-llm] model loaded again"}));
  ASSERT_EQ(platform.events.size(), 2u);
  for (const auto& [name, payload] : platform.events) {
    EXPECT_EQ(name, "sidecar-ready");
    EXPECT_TRUE(payload.is_null());
  }
}

// `stop` launches `kill -9` on the recorded pid and does not wait for it. A failure to launch kill
// is swallowed without logging an error.
TEST_F(Supervisor, CloseRequestKillsTheRunningSidecarWithoutWaiting) {
  ASSERT_TRUE(sidecar::start(state, platform, kSettings));
  sidecar::stop(state, platform);
  EXPECT_EQ(platform.launched, (std::vector<std::vector<std::string>>{{"kill", "-9", "4242"}}));

  // "kill" missing from the system: ignored, nothing reported.
  platform.launched.clear();
  platform.launch_error = "Failed to execute child process “kill” (No such file or directory)";
  sidecar::stop(state, platform);
  EXPECT_TRUE(g_errors.empty());
}

// Once the fake reports the child's exit, the recorded pid is cleared, so `stop` has nothing to
// kill.
TEST_F(Supervisor, AnExitedSidecarIsForgottenSoCloseKillsNothing) {
  ASSERT_TRUE(sidecar::start(state, platform, kSettings));
  platform.exit(4242, ExitStatus{std::nullopt, 11});
  EXPECT_EQ(sidecar::recorded(state), std::nullopt);
  sidecar::stop(state, platform);
  EXPECT_TRUE(platform.launched.empty()) << "the id may already belong to another process";
}

// A spawned pid of 0 is never recorded, so `stop` launches nothing.
TEST_F(Supervisor, AChildGoneBeforeItsIdCouldBeReadIsNeverKilled) {
  platform.next_pid = 0;  // "kill -9 0" would hit the host's own process group
  ASSERT_TRUE(sidecar::start(state, platform, kSettings));
  EXPECT_EQ(sidecar::recorded(state), std::nullopt);
  sidecar::stop(state, platform);
  EXPECT_TRUE(platform.launched.empty());
  EXPECT_TRUE(g_errors.empty());
}

// Each failure logs exactly one Error line and records no pid. A missing executable directory or a
// failed spawn still returns true, but a missing data directory returns false. Each row gets its
// own fake and state, so nothing carries over between rows.
TEST_F(Supervisor, FailuresToStartAreOneLineAndTheProgramRunsOn) {
  struct Case {
    const char* name;
    void (*arrange)(FakeServices&);
    bool keeps_running;
    std::string message;
  } cases[] = {
      {"no executable directory", [](FakeServices& p) { p.exe_dir.reset(); }, true,
       "no LLM sidecar bundled (No such file or directory); running without local AI"},
      {"program missing",
       [](FakeServices& p) { p.spawn_error = "Failed to execute child process “x” (No such file or directory)"; }, true,
       "failed to spawn LLM sidecar (Failed to execute child process “x” (No such file or directory)); running "
       "without local AI"},
      {"no data directory", [](FakeServices& p) { p.data_dir.reset(); }, false, "failed to resolve app data dir"},
  };
  for (const auto& c : cases) {
    FakeServices p;
    sidecar::SidecarState s;
    g_errors.clear();
    c.arrange(p);
    EXPECT_EQ(sidecar::start(s, p, kSettings), c.keeps_running) << c.name;
    EXPECT_EQ(g_errors, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(sidecar::recorded(s), std::nullopt) << c.name;
    sidecar::stop(s, p);
    EXPECT_TRUE(p.launched.empty()) << c.name << ": no kill without a sidecar";
  }
}
