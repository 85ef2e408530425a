// Work off the main thread: workers run on threads of their own and reach back only
// through one queue the main loop drains.
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/runtime.hpp"

namespace nuvo::platform {
namespace {

// Tasks posted by workers for the main thread. One queue drained by one idle source at a
// time keeps them in the order posted (a download's last event before its reply). It is
// never freed: a worker may still post after run() has returned.
struct MainQueue {
  std::mutex guard;
  std::deque<std::function<void()>> tasks;
  bool scheduled = false;
  bool open = true;
};

MainQueue& main_queue() {
  static auto* queue = new MainQueue;
  return *queue;
}

gboolean drain_main_queue(gpointer) {
  MainQueue& q = main_queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.guard);
    batch.swap(q.tasks);
    q.scheduled = false;
  }
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> task) {
  MainQueue& q = main_queue();
  std::lock_guard lock(q.guard);
  if (!q.open) return;
  q.tasks.push_back(std::move(task));
  if (q.scheduled) return;
  q.scheduled = true;
  // g_idle_add_full is safe from any thread; it wakes the main context.
  g_idle_add_full(G_PRIORITY_DEFAULT, &drain_main_queue, nullptr, nullptr);
}

void close_main_queue() {
  MainQueue& q = main_queue();
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(q.guard);
  q.open = false;
  dropped.swap(q.tasks);
}

std::optional<std::string> WebKitServices::run_in_background(std::function<void(const Post& post)> work) {
  // Detached: a transfer that is still running when the window closes must not hold the
  // program open. The work owns what it uses and reaches back only through the queue.
  try {
    std::thread([work = std::move(work)] {
      const Post post = &post_to_main;
      work(post);
    }).detach();
  } catch (const std::system_error& e) {
    return std::string(e.code().message());
  }
  return std::nullopt;
}

}  // namespace nuvo::platform
