// nuvo_desktop: builds its fixed context, opens the one window on the embedded client and
// runs until that window closes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/context.hpp"
#include "platform/app.hpp"
#include "sidecar/sidecar.hpp"
#include "store/store.hpp"

int main() {
  nuvo::sidecar::SidecarState sidecar_state;
  const nuvo::sidecar::Settings sidecar_settings{nuvo::config::Identity{}.identifier, nuvo::config::kOrigin,
                                                 nuvo::config::kSidecarProgram};
  nuvo::platform::Hooks hooks;
  hooks.setup = [&](nuvo::Services& services) {
    return nuvo::sidecar::start(sidecar_state, services, sidecar_settings);
  };
  hooks.window_event = [&](std::string_view, nuvo::platform::WindowEvent event, nuvo::Services& services) {
    if (event == nuvo::platform::WindowEvent::CloseRequested) nuvo::sidecar::stop(sidecar_state, services);
  };

  // Built off the main thread on a generous stack: the context's construction must not be
  // bounded by whatever stack the main thread happened to get.
  std::unique_ptr<nuvo::AppContext> context;
  std::string failure;
  auto outcome = nuvo::run_on_thread_with_stack(nuvo::kContextStackBytes, [&] {
    try {
      context = nuvo::build_context(nuvo::store::embedded_store());
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (outcome == nuvo::ThreadOutcome::CouldNotStart) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::abort();
  }
  if (!context) {
    std::fprintf(stderr, "[nuvo] error while building the application context: failed during creation: %s\n",
                 failure.c_str());
    return 101;
  }
  auto status = nuvo::platform::run(*context, hooks);
  if (!status) {
    std::fputs("error while running Nuvo desktop\n", stderr);
    std::abort();
  }
  return *status;
}
