// Self-update in the real program: a copy installed in a sandbox asks the loopback https
// endpoint this test build was configured with, downloads, verifies and installs a
// release of itself made by scripts/release, and restarts into it; a tampered release
// leaves the installation exactly as it was.
#include "support/https_fixture.hpp"
#include "support/window_support.hpp"
// After the support header (gtest before Xlib).
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

using namespace nuvo::test;

namespace {

// Paths, modes, contents and link targets of everything under `root`.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) what += read_file(it->path());
    if (S_ISLNK(st.st_mode)) what += fs::read_symlink(it->path()).string();
    out[it->path().lexically_relative(root).string()] = what;
  }
  return out;
}

// Names in `dir` other than those a sandbox starts with or the fake sidecar writes.
std::vector<std::string> strays(const fs::path& dir) {
  static const std::vector<std::string> expected = {"app", "bin", "data\xff", "cache", "args", "pid", "kill-log"};
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
  }
  return found;
}

int shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child of ours (the test is the subreaper) running `program`, once one shows up.
std::optional<pid_t> child_running(const fs::path& program, std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  const std::string me = std::to_string(::getpid());
  while (Clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = read_file(entry.path() / "stat");
      auto close_paren = stat.rfind(')');
      if (close_paren == std::string::npos) continue;
      // After ")": the state, then the parent's id.
      std::istringstream fields(stat.substr(close_paren + 1));
      std::string state, parent;
      fields >> state >> parent;
      std::error_code ec;
      if (parent == me && state != "Z" && fs::read_symlink(entry.path() / "exe", ec) == program)
        return static_cast<pid_t>(std::stoi(name));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const fs::path kChannel = NUVO_UPDATE_CHANNEL_DIR;  // empty: this build has a signer of its own
const std::string kOrigin = "https://127.0.0.1:" + std::to_string(NUVO_UPDATE_TEST_PORT);

class Update : public ::testing::Test {
 protected:
  static inline fs::path ws, www;
  static inline std::string good, tampered;  // latest.json as released, and pointing at a tampered copy
  static inline std::string archive_name;
  static inline nuvo::test::HttpsFixtureServer server;

  static void SetUpTestSuite() {
    if (kChannel.empty()) return;
    // A program that dies mid-test fails the test instead of ending the whole run.
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/nuvo-update-XXXXXX";
    ws = ::mkdtemp(pattern);
    www = ws / "www";
    fs::create_directories(www);

    // The newer release: this same build with a marker file, offered as 1.2.0.
    fs::create_directories(ws / "release");
    fs::copy_file(NUVO_DESKTOP_PATH, ws / "release" / "nuvo_desktop");
    fs::copy_file(NUVO_FAKE_SIDECAR, ws / "release" / "nuvo-llm-server");
    std::ofstream(ws / "release" / "release.txt") << "1.2.0\n";
    ASSERT_EQ(shell(std::string(NUVO_SOURCE_ROOT) + "/scripts/release --out " + www.string() + " --key " +
                    (kChannel / "signer.key").string() + " --version 1.2.0 --notes 'Faster charts' --url-base " +
                    kOrigin + "/files --app-dir " + (ws / "release").string() + " >/dev/null"),
              0);
    good = read_file(www / "latest.json");
    auto at = good.find("nuvo-desktop_1.2.0_");
    ASSERT_NE(at, std::string::npos) << good;
    archive_name = good.substr(at, good.find('"', at) - at);

    std::string bytes = read_file(www / archive_name);
    bytes[bytes.size() / 2] ^= 0x01;
    std::ofstream(www / "tampered.tar.gz", std::ios::binary) << bytes;
    tampered = good;
    tampered.replace(tampered.find(archive_name), archive_name.size(), "tampered.tar.gz");

    ASSERT_EQ(server.start(www, kChannel / "tls.pem", kChannel / "tls.key", NUVO_UPDATE_TEST_PORT),
              NUVO_UPDATE_TEST_PORT)
        << "the update server could not listen on its fixed port";
  }

  static void TearDownTestSuite() {
    server.stop();
    std::error_code ignored;
    if (!ws.empty()) fs::remove_all(ws, ignored);
  }

  void SetUp() override {
    if (kChannel.empty()) GTEST_SKIP() << "this test build was configured with an update signer of its own";
    ASSERT_TRUE(server.running());
  }

  // What the compiled-in endpoint answers from now on.
  static void serve(const std::string& manifest) {
    std::ofstream(www / "latest.json.tmp") << manifest;
    fs::rename(www / "latest.json.tmp", www / "latest.json");
  }
};

TEST_F(Update, ATamperedReleaseIsRefusedAndTheInstallationStaysAsItWas) {
  serve(tampered);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";
  Sandbox box(true);
  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  const auto before = snapshot(box.root / "app");

  EXPECT_EQ(program.eval("const bridge = window.__NUVO__;"
                         "const offer = await bridge.invoke('updater.check', {timeout: 15000});"
                         "try { await bridge.invoke('updater.download_and_install', "
                         "                          {rid: offer.rid, onEvent: 'update-progress'});"
                         "      return 'installed'; }"
                         "catch (e) { return [offer.version, String(e)]; }",
                         std::chrono::seconds(60)),
            R"(["1.2.0","The update signature does not match the download."])");
  EXPECT_TRUE(snapshot(box.root / "app") == before) << "the installed tree changed";
  EXPECT_EQ(strays(box.root), std::vector<std::string>{}) << "nothing is left beside it";

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  XCloseDisplay(display);
}

TEST_F(Update, ChecksDownloadsVerifiesInstallsAndRestartsIntoTheNewRelease) {
  serve(good);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";
  // The restarted copy outlives its parent; as subreaper the test gets it as a child.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Unreap {
    ~Unreap() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } unreap;

  Sandbox box(true);
  const fs::path installed = box.root / "app" / "nuvo_desktop";
  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  ASSERT_TRUE(box.wait_file("pid", std::chrono::seconds(10)));
  const std::string first_sidecar = box.read("pid");

  EXPECT_EQ(program.eval("const offer = await window.__NUVO__.invoke('updater.check', {timeout: 15000});"
                         "window.offer = offer;"
                         "return [offer.version, offer.currentVersion, offer.body, typeof offer.rid, "
                         "        offer.rawJson.version];"),
            R"(["1.2.0","1.1.1","Faster charts","number","1.2.0"])");
  EXPECT_EQ(program.eval("window.progress = [];"
                         "await window.__NUVO__.event.listen('update-progress', e => window.progress.push(e.payload));"
                         "return await window.__NUVO__.invoke('updater.download_and_install', "
                         "                                    {rid: window.offer.rid, onEvent: 'update-progress'});",
                         std::chrono::seconds(120)),
            "null");
  const auto size = fs::file_size(www / archive_name);
  std::string progress;
  program.wait_until(
      [&] {
        progress = program.eval(
            "const p = window.progress; const last = p[p.length - 1];"
            "return [p[0].event, p[0].data.contentLength, "
            "        p.filter(e => e.event === 'Progress').reduce((n, e) => n + e.data.chunkLength, 0), last.event];");
        return progress.find("Finished") != std::string::npos;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(progress, "[\"Started\"," + std::to_string(size) + "," + std::to_string(size) + ",\"Finished\"]");
  EXPECT_TRUE(snapshot(box.root / "app") == snapshot(ws / "release")) << "the release is what is installed";
  EXPECT_EQ(strays(box.root), std::vector<std::string>{});
  // The running copy's own file is gone with the old tree: a restart that looked for
  // itself now would not find the new one.
  EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(program.pid) + "/exe"), installed);

  program.send("eval restart return await window.__NUVO__.invoke('process.restart');");
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(30)), 0) << program.errors;
  ASSERT_TRUE(box.wait_file("kill-log", std::chrono::seconds(10)));
  EXPECT_EQ(lines_of(box.read("kill-log")).at(0), "-9 " + first_sidecar.substr(0, first_sidecar.find('\n')))
      << "the old sidecar is stopped so the new copy's can have the port";

  auto fresh = child_running(installed, std::chrono::seconds(30));
  ASSERT_TRUE(fresh) << "no copy of the program was restarted from " << installed;
  program.pid = *fresh;
  struct stat running {
  }, on_disk{};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(*fresh) + "/exe").c_str(), &running), 0);
  ASSERT_EQ(::stat(installed.c_str(), &on_disk), 0);
  EXPECT_TRUE(running.st_ino == on_disk.st_ino && running.st_dev == on_disk.st_dev)
      << "the restarted copy runs the installed release's file";

  // It has the same standard streams, so the test keeps driving it.
  ASSERT_TRUE(
      program.wait_until([&] { return count_of(program.output, "[nuvo-test] root-rendered") >= 2; }, kStartLimit))
      << program.output << program.errors;
  EXPECT_EQ(program.eval("return await window.__NUVO__.invoke('app.version');"), "\"1.1.1\"");

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  XCloseDisplay(display);
}

}  // namespace
