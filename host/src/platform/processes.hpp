// Child processes through GIO. Neutral header: callers see only the core's types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services.hpp"

namespace nuvo::platform {

// argv[0] found through the search path; stdin, stdout and stderr on /dev/null; never
// waited for (GLib's double fork leaves no zombie behind).
std::optional<std::string> launch_detached(const std::vector<std::string>& argv);

// argv[0] taken as a path; all three streams piped. Output is read asynchronously on
// the main context, so the loop never blocks on the child.
Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events);

// Only children of spawn_piped that have not been seen to exit.
std::optional<std::string> kill_child(std::uint32_t pid);

}  // namespace nuvo::platform
