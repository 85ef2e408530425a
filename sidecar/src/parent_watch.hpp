// Ends us when the desktop program that started us is gone, however it ended.
#pragma once

#include <functional>

namespace nuvo::llm {

bool process_alive(long pid);

// Checks twice a second on a detached thread; calls on_gone once the process has ended.
void watch_parent(long pid, std::function<void()> on_gone);

}  // namespace nuvo::llm
