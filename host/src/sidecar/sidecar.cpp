/*
 * Starts the model server bundled beside the executable as a piped child, turns its output into
 * echoed log lines and ready events, and kills it by its recorded id when the window closes. start
 * builds the argument list, sends each output stream through its own LineSplitter into
 * handle_line, and records the child's id in SidecarState. The exit callback forgets that id and
 * stop reads it, each access going through record, forget or recorded, which hold the state's
 * mutex.
 */
#include "sidecar/sidecar.hpp"

#include <memory>
#include <system_error>

#include "util/log.hpp"
#include "util/utf8.hpp"

namespace nuvo::sidecar {

void record(SidecarState& state, std::uint32_t pid) {
  std::lock_guard lock(state.guard);
  state.pid = pid;
}

// Comparing first means a late exit report for an earlier child cannot clear the id of a child
// recorded after it.
void forget(SidecarState& state, std::uint32_t pid) {
  std::lock_guard lock(state.guard);
  if (state.pid == pid) state.pid.reset();
}

std::optional<std::uint32_t> recorded(SidecarState& state) {
  std::lock_guard lock(state.guard);
  return state.pid;
}

// argv[0] is the program path itself; a parent pid of 4242 ends the list with "--parent-pid",
// "4242".
std::vector<std::string> command_line(const std::filesystem::path& program, std::string_view origin,
                                      const std::filesystem::path& models_dir, std::uint32_t parent_pid) {
  return {program.native(),
          "--port",
          std::string(kPort),
          "--origin",
          std::string(origin),
          "--model-dir",
          utf8::make_valid(models_dir.native()),
          "--parent-pid",
          std::to_string(parent_pid)};
}

std::filesystem::path models_dir(const std::filesystem::path& user_data_dir, std::string_view identifier) {
  return user_data_dir / std::string(identifier) / "models";
}

std::vector<std::string> kill_command(std::uint32_t pid) { return {"kill", "-9", std::to_string(pid)}; }

// The line is repaired to UTF-8 and trimmed before anything else, so whitespace-only output yields
// no echo and no event; readiness is a substring test, so text around the ready marker still
// counts.
LineOutcome handle_line(std::string_view raw) {
  std::string text = utf8::make_valid(raw);
  std::string_view line = utf8::trim(text);
  if (line.empty()) return {};
  LineOutcome out;
  out.echo = std::string(kEchoPrefix) + std::string(line);
  out.ready = line.find(kReadyText) != std::string_view::npos;
  return out;
}

// Each pass moves bytes up to the next newline into partial_, capped at max_line_ in total; with a
// cap of 4, "abcdefg\nxy" yields "abcd" and "efg" and leaves "xy" pending for the next feed or for
// finish.
std::vector<std::string> LineSplitter::feed(std::string_view chunk) {
  std::vector<std::string> lines;
  while (!chunk.empty()) {
    std::size_t nl = chunk.find('\n');
    std::size_t take = nl == std::string_view::npos ? chunk.size() : nl;
    std::size_t room = max_line_ - partial_.size();
    if (take > room) {
      partial_.append(chunk.substr(0, room));
      lines.push_back(std::move(partial_));
      partial_.clear();
      chunk.remove_prefix(room);
      continue;
    }
    partial_.append(chunk.substr(0, take));
    if (nl == std::string_view::npos) break;
    lines.push_back(std::move(partial_));
    partial_.clear();
    chunk.remove_prefix(nl + 1);
  }
  return lines;
}

// Called when a stream closes, so a last line without "\n" is still emitted; partial_ is left
// empty for reuse.
std::optional<std::string> LineSplitter::finish() {
  if (partial_.empty()) return std::nullopt;
  std::string rest = std::move(partial_);
  partial_.clear();
  return rest;
}

std::string no_sidecar_message(std::string_view error) {
  return "no LLM sidecar bundled (" + std::string(error) + "); running without local AI";
}

std::string spawn_failed_message(std::string_view error) {
  return "failed to spawn LLM sidecar (" + std::string(error) + "); running without local AI";
}

bool start(SidecarState& state, Services& services, const Settings& settings) {
  auto base = services.user_data_dir();
  // An absent or empty data directory is the only case in which start reports failure to its
  // caller.
  if (!base || base->empty()) {
    log::error(kNoDataDirMessage);
    return false;
  }
  std::filesystem::path models = models_dir(*base, settings.identifier);
  std::error_code ignored;
  // Only the identifier's directory is created, not "models" itself, and a failure here is
  // ignored.
  std::filesystem::create_directories(models.parent_path(), ignored);

  std::string error;
  auto exe_dir = services.executable_dir(error);
  if (!exe_dir) {
    log::error(no_sidecar_message(error));
    return true;
  }
  auto argv = command_line(*exe_dir / std::string(settings.program), settings.origin, models, services.own_pid());

  // One splitter per stream: a line is never stitched from the two of them.
  auto splitters = std::make_shared<std::pair<LineSplitter, LineSplitter>>();
  // Captures services by reference, so the services object must outlive every callback the child
  // may still fire.
  auto emit_line = [&services](std::string_view raw) {
    LineOutcome out = handle_line(raw);
    if (out.echo) services.print_line(*out.echo);
    if (out.ready) services.deliver_event(kReadyEvent, nullptr);
  };
  // Filled only after spawn_piped returns; shared with the exit callback so it can see the id the
  // spawn produced.
  auto pid_box = std::make_shared<std::optional<std::uint32_t>>();
  ChildEvents events;
  events.output = [splitters, emit_line](Stream s, std::string_view chunk) {
    auto& splitter = s == Stream::Stdout ? splitters->first : splitters->second;
    for (const auto& line : splitter.feed(chunk)) emit_line(line);
  };
  events.closed = [splitters, emit_line](Stream s) {
    auto& splitter = s == Stream::Stdout ? splitters->first : splitters->second;
    if (auto rest = splitter.finish()) emit_line(*rest);
  };
  events.exited = [&state, pid_box](ExitStatus) {
    if (*pid_box) forget(state, **pid_box);
  };

  Spawned child = services.spawn_piped(argv, std::move(events));
  if (!child.pid) {
    log::error(spawn_failed_message(child.error));
    return true;
  }
  if (*child.pid == 0) return true;  // started and already gone: nothing to kill later
  *pid_box = child.pid;
  record(state, *child.pid);
  return true;
}

void stop(SidecarState& state, Services& services) {
  auto pid = recorded(state);
  // 0 would make "kill" signal the host's whole process group.
  if (!pid || *pid == 0) return;
  // Not awaited; if "kill" cannot be started the window closes all the same.
  (void)services.launch_detached(kill_command(*pid));
}

}  // namespace nuvo::sidecar
