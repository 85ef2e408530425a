// Who may call which native command: the permission set compiled into the context.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuvo::bridge {

// The arguments a scoped program may be given.
enum class ScopeArgs {
  None,
  // Exactly those the host's own supervisor starts the local model server with (its
  // port, our origin, this user's models folder and this process's id), so a page can
  // neither point it elsewhere nor hand it options of its own.
  Supervisor,
};

// Programs the process-spawning commands may start. A `sidecar` entry names a program
// shipped beside the executable ("binaries/x" is installed there as "x").
struct SpawnScopeEntry {
  std::string_view name;
  bool sidecar;
  ScopeArgs args;
};

struct PermissionSet {
  std::string_view window_label;               // the one window granted anything
  std::string_view origin;                     // content of this origin only
  std::span<const std::string_view> commands;  // sorted
  std::span<const SpawnScopeEntry> spawn_scope;
};

const PermissionSet& default_permissions();

// Who sent a message, as the platform observed it (never as the page describes itself).
struct Caller {
  std::string_view window_label;
  std::string_view document_uri;
  bool main_frame = false;
};

// True when `uri` is exactly of `origin` ("scheme://host" with no port or user info).
bool is_of_origin(std::string_view uri, std::string_view origin);

// The refusal text, or nothing when the call may go ahead.
std::optional<std::string> refusal(const PermissionSet& set, const Caller& caller, std::string_view command);

bool is_granted(const PermissionSet& set, std::string_view command);

}  // namespace nuvo::bridge
