// One place where the host's own diagnostics go. Core code never prints directly, so the
// platform layer can route debug lines to GLib's logger and tests can capture them.
#pragma once
#include <string_view>

namespace nuvo::log {

enum class Level { Debug, Error };
using Sink = void (*)(Level, std::string_view message);

// Default: errors go to stderr as one "[nuvo] ..." line, debug lines are dropped.
void set_sink(Sink sink);
void reset_sink();

void debug(std::string_view message);
void error(std::string_view message);

}  // namespace nuvo::log
