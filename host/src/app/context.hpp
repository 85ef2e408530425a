// The application context: built once, on its own thread, before the window opens.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/config.hpp"
#include "app/semver.hpp"
#include "bridge/permissions.hpp"
#include "store/resolve.hpp"

namespace nuvo {

struct AppContext {
  config::Identity identity;
  SemVer version;
  config::WindowConfig window;
  config::BuildSettings settings;
  store::AssetSource assets;
  bridge::PermissionSet permissions = bridge::default_permissions();
};

// Throws std::runtime_error with a short reason when the context cannot be built.
std::unique_ptr<AppContext> build_context(const store::Store& store);

enum class ThreadOutcome { Ran, CouldNotStart };

// Runs `fn` on a new thread with the given stack size and waits for it.
ThreadOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn);

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

}  // namespace nuvo
