#include "parent_watch.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace nuvo::llm {

bool process_alive(long pid) {
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;  // exists, but is not ours to signal
}

void watch_parent(long pid, std::function<void()> on_gone) {
  // When it is our real parent, being handed to another parent is the surest sign: a
  // process id can be reused, our parent link cannot.
  const bool is_our_parent = ::getppid() == static_cast<pid_t>(pid);
  std::thread([pid, is_our_parent, on_gone = std::move(on_gone)] {
    for (;;) {
      bool gone = is_our_parent ? ::getppid() != static_cast<pid_t>(pid) : !process_alive(pid);
      if (gone) {
        on_gone();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }).detach();
}

}  // namespace nuvo::llm
