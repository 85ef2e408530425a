// nuvo-llm-server: the local language-model server the desktop program starts beside itself.
//   nuvo-llm-server --port 8765 --origin ORIGIN --model-dir DIR --parent-pid PID
#include <llama.h>
#include <signal.h>

#include <cpp-httplib/httplib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "build_config.hpp"
#include "engine.hpp"
#include "http_api.hpp"
#include "options.hpp"
#include "parent_watch.hpp"
#include "setup.hpp"

#ifndef NUVO_LLM_TEST_HOOKS
#error "NUVO_LLM_TEST_HOOKS must be 0 or 1"
#endif

int main(int argc, char** argv) {
  using namespace nuvo::llm;
  // Line-buffered stdout lets each "[nuvo-llm]" line reach a pipe as soon as it is printed. This
  // includes the listening line that names the port.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::signal(SIGPIPE, SIG_IGN);

  // The #error above guarantees the macro is defined; only its value selects test behaviour.
  const bool test_hooks = NUVO_LLM_TEST_HOOKS != 0;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = parse_options(args, kCatalogueUrl, test_hooks);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "[nuvo-llm] %s\nusage: nuvo-llm-server --port N --origin ORIGIN --model-dir DIR [--parent-pid PID]%s\n",
                 why->c_str(), test_hooks ? " [--catalogue-url URL]" : "");
    // The exit codes are 2 for bad arguments, 1 for a startup failure, and 0 when the parent is
    // already gone.
    return 2;
  }
  const Options options = std::get<Options>(std::move(parsed));

  if (options.parent_pid) {
    // A parent that is already gone means exiting before any port is bound.
    if (!process_alive(*options.parent_pid)) return 0;
    watch_parent(*options.parent_pid, [pid = *options.parent_pid] {
      std::printf("[nuvo-llm] parent process %ld is gone; exiting\n", pid);
      std::fflush(stdout);
      // Nothing to save: a download in progress resumes from its partial file next time.
      std::_Exit(0);
    });
  }

  std::error_code ec;
  // The error_code overload reports failure instead of throwing. An existing folder is not an
  // error.
  std::filesystem::create_directories(options.model_dir, ec);
  if (ec) {
    std::fprintf(stderr, "[nuvo-llm] cannot create the model folder %s: %s\n", options.model_dir.c_str(), ec.message().c_str());
    return 1;
  }

  // Called before backend init so the library's startup messages are already filtered.
  quiet_library_logs();
  llama_backend_init();
  Engine engine(compute_threads());
  ModelSetup setup({options.model_dir, options.catalogue_url, test_hooks}, engine);

  httplib::Server server;
  ApiContext context{engine, setup, options.origin};
  install_routes(server, context);
  // Binds to loopback only. Port 0 lets bind_to_any_port pick a free port and return it, or -1 on
  // failure. A fixed port is kept if the bind succeeds and becomes -1 if it fails.
  int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "[nuvo-llm] cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  // With --port 0 this line is the only place the chosen port is reported.
  std::printf("[nuvo-llm] listening on http://127.0.0.1:%d (%d threads)\n", port, engine.threads());
  // Setup starts only after the bind succeeds. It may resume a remembered choice, and it launches
  // the catalogue thread. listen_after_bind then blocks serving requests.
  setup.start();
  server.listen_after_bind();
  return 0;
}
