// The real local model server (the test build in build/sidecar) beside a copy of the
// program: the page hears "sidecar-ready" once the server has loaded its model. The server
// gets a free port instead of the fixed one, which other programs on a test machine may hold.
#include "support/window_support.hpp"

#include <cstdio>

using namespace nuvo::test;
namespace fs = std::filesystem;

namespace {

const fs::path kSidecarBuild = fs::path(NUVO_SOURCE_ROOT) / "build" / "sidecar";

std::string run(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

}  // namespace

TEST(SidecarServer, LoadsItsRememberedModelAndThePageHearsItReady) {
  const fs::path server = kSidecarBuild / "nuvo-llm-server-test";
  if (!fs::exists(server)) GTEST_SKIP() << "no " << server << " (make sidecar builds it)";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under Xvfb (xvfb-run)";
  Sandbox box(false);

  // A generated model, already chosen and downloaded: the server checks it and loads it.
  const fs::path seed = box.root / "seed";
  fs::create_directories(seed);
  run("/usr/bin/python3 " + (fs::path(NUVO_SOURCE_ROOT) / "sidecar" / "tools" / "make_test_model.py").string() + " " +
      (seed / "tiny.gguf").string() + " --gguf-py " + (kSidecarBuild / "llama.cpp" / "gguf-py").string());
  ASSERT_TRUE(fs::exists(seed / "tiny.gguf"));
  std::string sha256 = run("sha256sum " + (seed / "tiny.gguf").string()).substr(0, 64);
  std::ofstream(seed / "selection.json") << R"({"key": "tiny", "name": "Tiny", "tagline": "", "size_bytes": )"
                                         << fs::file_size(seed / "tiny.gguf")
                                         << R"(, "url": "http://127.0.0.1:9/tiny.gguf", "sha256": ")" << sha256
                                         << "\"}";

  // Beside the program: the real server, on a free port, once the page listens ("go").
  write_script(box.root / "app" / "nuvo-llm-server",
               "#!/bin/sh\n"
               "echo $$ > \"$FAKE_SIDECAR_DIR/pid\"\n"
               "mkdir -p \"$6\" && cp \"$FAKE_SIDECAR_DIR\"/seed/* \"$6\"/\n"
               "while [ ! -e \"$FAKE_SIDECAR_DIR/go\" ]; do sleep 0.1; done\n"
               "exec " +
                   server.string() +
                   " --port 0 \"$3\" \"$4\" \"$5\" \"$6\" \"$7\" \"$8\""
                   " --catalogue-url http://127.0.0.1:9/catalogue.json\n");

  Program program;
  program.start(box.program(), box.env());
  ASSERT_TRUE(program.wait_for("[nuvo-test] root-rendered", kStartLimit)) << program.output << program.errors;
  ASSERT_TRUE(box.wait_file("pid", std::chrono::seconds(10)));
  pid_t sidecar = std::stoi(box.read("pid"));
  EXPECT_EQ(program.eval("window.heard = []; await window.__NUVO__.event.listen('sidecar-ready', e => "
                         "window.heard.push([e.event, e.payload])); return 'listening';"),
            "\"listening\"");
  std::ofstream(box.root / "go").close();

  ASSERT_TRUE(program.wait_for("[sidecar] [nuvo-llm] model loaded: tiny\n", std::chrono::seconds(60)))
      << program.output;
  EXPECT_NE(program.output.find("[sidecar] [nuvo-llm] listening on http://127.0.0.1:"), std::string::npos);
  std::string heard;
  program.wait_until(
      [&] { return (heard = program.eval("return window.heard;")).find("sidecar-ready") != std::string::npos; },
      std::chrono::seconds(10));
  EXPECT_EQ(heard, R"([["sidecar-ready",null]])");

  Window w = the_window(display);
  ASSERT_NE(w, 0u);
  send_close_request(display, w);
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), 0);
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (alive(sidecar) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(alive(sidecar)) << "no server is left behind";
  XCloseDisplay(display);
}
