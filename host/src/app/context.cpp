/*
 * Builds the application context in a fixed order and runs a function on a thread with a chosen
 * stack size, waiting for it to finish. build_context parses the identity's version, reads the
 * build settings, requires the store to hold "/index.html" and then compiles the content security
 * policy made from those settings together with the store's script hashes. The settings have to be
 * filled in before the policy is made from them.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <stdexcept>

#include "util/hash.hpp"

namespace nuvo {

std::unique_ptr<AppContext> build_context(const store::Store& store) {
  auto ctx = std::make_unique<AppContext>();
  auto version = parse_semver(ctx->identity.version);
  if (!version) throw std::runtime_error("the version is not a semantic version");
  ctx->version = *version;
  ctx->settings = config::build_settings();
  if (!store::find(store, "/index.html")) throw std::runtime_error("the embedded client has no /index.html");
  ctx->assets.store = &store;
  ctx->assets.policy =
      store::compile_policy(store::parse_policy(config::content_security_policy(ctx->settings)), store.script_hashes);
  ctx->assets.next_nonce = &random_nonce;
  return ctx;
}

namespace {
void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

ThreadOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return ThreadOutcome::CouldNotStart;
  pthread_t thread;
  bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
            pthread_create(&thread, &attr, &trampoline, const_cast<std::function<void()>*>(&fn)) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return ThreadOutcome::CouldNotStart;
  // The join blocks until fn returns, so fn and anything it captures by reference stay valid for
  // the thread's whole life.
  pthread_join(thread, nullptr);
  return ThreadOutcome::Ran;
}

}  // namespace nuvo
