/*
 * Starts external programs in two ways: launch_detached fires and forgets, while spawn_piped
 * reports output and exit through ChildEvents callbacks as asynchronous reads and the wait
 * complete. Each piped child is a heap-allocated Child that owns its GSubprocess and two Readers.
 * Three operations hold a share of the Child: the stdout read loop, the stderr read loop and the
 * exit wait. release() deletes it when the last of them ends. Until its exit is seen, a child is
 * also listed by process id in running(), which is where kill_child looks it up.
 */
#include "platform/processes.hpp"

#include <gio/gio.h>

#include <charconv>
#include <cstring>
#include <map>

#include "util/owned.hpp"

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
  Owned<GSubprocess, g_object_unref> process;
  std::uint32_t pid;
  ChildEvents events;
  Reader readers[2];
  // There is one count for each outstanding operation: the two read loops and the exit wait.
  int outstanding = 3;
};

// Main thread only: children whose exit has not been seen yet.
std::map<std::uint32_t, Child*>& running() {
  static std::map<std::uint32_t, Child*> children;
  return children;
}

void release(Child* child) {
  // Deleting only at zero keeps each Reader pointer valid while its own read is still in flight.
  if (--child->outstanding > 0) return;
  delete child;
}

void read_next(Reader* reader);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reader = static_cast<Reader*>(data);
  Child* child = reader->child;
  Owned<GError, g_error_free> error;
  Owned<GBytes, g_bytes_unref> bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, out(error)));
  gsize size = 0;
  const char* chunk = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
  // An error or a zero-byte read (end of stream) ends this stream's loop: closed is reported and
  // this stream's share is released.
  if (error || size == 0) {
    if (child->events.closed) child->events.closed(reader->stream);
    release(child);
    return;
  }
  if (child->events.output) child->events.output(reader->stream, std::string_view(chunk, size));
  bytes.reset();
  read_next(reader);
}

void read_next(Reader* reader) {
  g_input_stream_read_bytes_async(reader->input, kReadChunk, G_PRIORITY_DEFAULT, nullptr, &on_read, reader);
}

void on_exit(GObject* source, GAsyncResult* result, gpointer data) {
  auto* child = static_cast<Child*>(data);
  Owned<GError, g_error_free> error;
  g_subprocess_wait_finish(G_SUBPROCESS(source), result, out(error));
  // The entry is erased before exited runs, so kill_child called from that callback finds no
  // child.
  if (child->pid != 0) running().erase(child->pid);
  ExitStatus status;
  // If the child neither exited nor was signalled, both status fields are left at their defaults.
  if (g_subprocess_get_if_exited(child->process.get()))
    status.code = g_subprocess_get_exit_status(child->process.get());
  else if (g_subprocess_get_if_signaled(child->process.get()))
    status.signal = g_subprocess_get_term_sig(child->process.get());
  if (child->events.exited) child->events.exited(status);
  release(child);
}

// The pointers borrow argv's strings, so argv must outlive the result; the final null ends the
// list, as GLib expects.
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
  Owned<GError, g_error_free> error;
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                        G_SPAWN_STDERR_TO_DEV_NULL);
  // G_SPAWN_SEARCH_PATH lets argv[0] be a bare program name that is looked up on PATH.
  if (g_spawn_async(nullptr, const_cast<gchar**>(args.data()), nullptr, flags, nullptr, nullptr, nullptr, out(error)))
    return std::nullopt;
  return error ? error->message : "the program could not be started";
}

Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events) {
  if (argv.empty()) return {std::nullopt, "nothing to start"};
  auto args = c_argv(argv);
  Owned<GError, g_error_free> error;
  auto flags = static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                             G_SUBPROCESS_FLAGS_STDERR_PIPE);
  GSubprocess* process = g_subprocess_newv(args.data(), flags, out(error));
  if (!process) return {std::nullopt, error ? error->message : "the program could not be started"};
  const char* ident = g_subprocess_get_identifier(process);
  std::uint32_t pid = 0;
  // The identifier is the decimal process id. If it is missing or does not parse, pid stays 0 and
  // the child is not listed in running().
  if (ident) std::from_chars(ident, ident + std::strlen(ident), pid);

  auto* child = new Child{Owned<GSubprocess, g_object_unref>(process), pid, std::move(events), {}, 3};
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
  // Success means only that the request was sent; the exit still arrives later through exited.
  if (it == running().end()) return "No running child has id " + std::to_string(pid) + ".";
  // Signals only a child GLib has not reaped yet, so never a reused id.
  g_subprocess_force_exit(it->second->process.get());
  return std::nullopt;
}

}  // namespace nuvo::platform
