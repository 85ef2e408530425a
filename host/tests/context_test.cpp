/*
 * Checks that build_context reads the version, window limits and policy from the embedded store
 * and throws when the entry document is missing. It also checks that run_on_thread_with_stack runs
 * the callback on a stack of the requested size, or says the thread could not start without
 * running it.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include "app/context.hpp"
#include "support/fixture_store.hpp"

using namespace nuvo;

TEST(Context, BuildsFromTheEmbeddedStore) {
  auto ctx = build_context(store::embedded_store());
  EXPECT_EQ(ctx->version.to_string(), "1.1.1");
  EXPECT_EQ(ctx->window.label, "main");
  EXPECT_EQ(ctx->window.min_width, 1024);
  EXPECT_EQ(ctx->window.min_height, 700);
  ASSERT_FALSE(ctx->assets.policy.items.empty());
  EXPECT_EQ(ctx->assets.policy.items.front().name, "default-src");
}

TEST(Context, RefusesAStoreWithoutTheEntryDocument) {
  test::FixtureStore empty({test::FixtureStore::File{"/assets/a.js", "a"}});
  EXPECT_THROW(build_context(empty.store()), std::runtime_error);
}

TEST(ContextThread, RunsOnTheRequestedStackOrReportsItCouldNotStart) {
  std::size_t stack = 0;
  auto outcome = run_on_thread_with_stack(kContextStackBytes, [&] {
    pthread_attr_t attr;
    // A glibc extension that reports the attributes of the running thread, including the stack
    // size it actually got.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  EXPECT_EQ(outcome, ThreadOutcome::Ran);
  // At least the requested size, since the system may round it up.
  EXPECT_GE(stack, kContextStackBytes);

  bool ran = false;
  // A stack of 2^60 bytes cannot be reserved, so thread creation fails.
  EXPECT_EQ(run_on_thread_with_stack(std::size_t{1} << 60, [&] { ran = true; }), ThreadOutcome::CouldNotStart);
  EXPECT_FALSE(ran);
}
