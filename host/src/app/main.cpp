// nuvo_desktop: builds its fixed context, opens the one window on the embedded client and
// runs until that window closes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/context.hpp"
#include "platform/app.hpp"
#include "platform/keyring.hpp"
#include "secrets/commands.hpp"
#include "sidecar/sidecar.hpp"
#include "store/store.hpp"
#include "update/bridge_glue.hpp"
#include "update/config.hpp"
#include "update/updater.hpp"

int main() {
  // Before anything else: where this copy was started from is where updates go and what
  // a restart starts again, even after an update has replaced the directory.
  const nuvo::platform::ProgramLocation program = nuvo::platform::locate_program();
  const nuvo::config::Identity identity;

  nuvo::sidecar::SidecarState sidecar_state;
  const nuvo::sidecar::Settings sidecar_settings{identity.identifier, nuvo::config::kOrigin,
                                                 nuvo::config::kSidecarProgram};
  // Shared with the update workers, which may still be finishing when the window closes.
  auto updater = std::make_shared<nuvo::update::Updater>(
      nuvo::update::compiled_config(identity.version),
      nuvo::update::InstallTarget{program.path.parent_path(), program.path.filename().string()});

  nuvo::platform::Hooks hooks;
  hooks.commands = [&](nuvo::bridge::Dispatcher& dispatcher, nuvo::Services&) {
    // Not knowing its own directory, the program has nowhere safe to install to; the
    // update commands then keep the host's "not available" answer.
    if (!program.path.empty()) nuvo::update::provide_commands(dispatcher, updater);
    nuvo::secrets::provide_commands(dispatcher, nuvo::platform::secret_service_keyring(identity.identifier));
  };
  hooks.setup = [&](nuvo::Services& services) {
    return nuvo::sidecar::start(sidecar_state, services, sidecar_settings);
  };
  hooks.window_event = [&](std::string_view, nuvo::platform::WindowEvent event, nuvo::Services& services) {
    if (event == nuvo::platform::WindowEvent::CloseRequested) nuvo::sidecar::stop(sidecar_state, services);
  };
  // The new copy starts its own sidecar on the same fixed port, so this one's goes first.
  hooks.before_restart = [&](nuvo::Services& services) { nuvo::sidecar::stop(sidecar_state, services); };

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
  auto status = nuvo::platform::run(*context, hooks, program);
  if (!status) {
    std::fputs("error while running Nuvo desktop\n", stderr);
    std::abort();
  }
  return *status;
}
