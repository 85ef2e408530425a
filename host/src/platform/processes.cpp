#include "platform/processes.hpp"

#include <gio/gio.h>

#include <charconv>
#include <cstring>
#include <map>

namespace nuvo::platform {
namespace {

constexpr gsize kReadChunk = 64 * 1024;

struct Child;
struct Reader {
  Child* child;
  Stream stream;
  GInputStream* input;  // owned by the subprocess
};

// Lives until both streams have closed and the exit has been seen.
struct Child {
  GSubprocess* process;  // our reference
  std::uint32_t pid;
  ChildEvents events;
  Reader readers[2];
  int outstanding = 3;
};

// Main thread only: children whose exit has not been seen yet.
std::map<std::uint32_t, Child*>& running() {
  static std::map<std::uint32_t, Child*> children;
  return children;
}

void release(Child* child) {
  if (--child->outstanding > 0) return;
  g_object_unref(child->process);
  delete child;
}

void read_next(Reader* reader);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reader = static_cast<Reader*>(data);
  Child* child = reader->child;
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  gsize size = 0;
  const char* chunk = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  if (error || size == 0) {
    if (error) g_error_free(error);
    if (bytes) g_bytes_unref(bytes);
    if (child->events.closed) child->events.closed(reader->stream);
    release(child);
    return;
  }
  if (child->events.output) child->events.output(reader->stream, std::string_view(chunk, size));
  g_bytes_unref(bytes);
  read_next(reader);
}

void read_next(Reader* reader) {
  g_input_stream_read_bytes_async(reader->input, kReadChunk, G_PRIORITY_DEFAULT, nullptr, &on_read, reader);
}

void on_exit(GObject* source, GAsyncResult* result, gpointer data) {
  auto* child = static_cast<Child*>(data);
  GError* error = nullptr;
  g_subprocess_wait_finish(G_SUBPROCESS(source), result, &error);
  if (error) g_error_free(error);
  if (child->pid != 0) running().erase(child->pid);
  ExitStatus status;
  if (g_subprocess_get_if_exited(child->process)) status.code = g_subprocess_get_exit_status(child->process);
  else if (g_subprocess_get_if_signaled(child->process)) status.signal = g_subprocess_get_term_sig(child->process);
  if (child->events.exited) child->events.exited(status);
  release(child);
}

std::vector<const char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<const char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(a.c_str());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::optional<std::string> launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return "nothing to start";
  auto args = c_argv(argv);
  GError* error = nullptr;
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                        G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (g_spawn_async(nullptr, const_cast<gchar**>(args.data()), nullptr, flags, nullptr, nullptr, nullptr, &error))
    return std::nullopt;
  std::string text = error ? error->message : "the program could not be started";
  if (error) g_error_free(error);
  return text;
}

Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events) {
  if (argv.empty()) return {std::nullopt, "nothing to start"};
  auto args = c_argv(argv);
  GError* error = nullptr;
  auto flags = static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                             G_SUBPROCESS_FLAGS_STDERR_PIPE);
  GSubprocess* process = g_subprocess_newv(args.data(), flags, &error);
  if (!process) {
    std::string text = error ? error->message : "the program could not be started";
    if (error) g_error_free(error);
    return {std::nullopt, text};
  }
  const char* ident = g_subprocess_get_identifier(process);
  std::uint32_t pid = 0;
  if (ident) std::from_chars(ident, ident + std::strlen(ident), pid);

  auto* child = new Child{process, pid, std::move(events), {}, 3};
  child->readers[0] = {child, Stream::Stdout, g_subprocess_get_stdout_pipe(process)};
  child->readers[1] = {child, Stream::Stderr, g_subprocess_get_stderr_pipe(process)};
  // No identifier means GLib has already reaped the child: it started, and is gone.
  if (pid != 0) running()[pid] = child;
  // The stdin pipe stays open with the subprocess object: the child never sees its end.
  read_next(&child->readers[0]);
  read_next(&child->readers[1]);
  g_subprocess_wait_async(process, nullptr, &on_exit, child);
  return {pid, {}};
}

std::optional<std::string> kill_child(std::uint32_t pid) {
  auto it = running().find(pid);
  if (it == running().end()) return "No running child has id " + std::to_string(pid) + ".";
  // Signals only a child GLib has not reaped yet, so never a reused id.
  g_subprocess_force_exit(it->second->process);
  return std::nullopt;
}

}  // namespace nuvo::platform
