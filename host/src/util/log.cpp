/*
 * Sends the host's diagnostics through one atomically swappable function pointer, whose default
 * prints only errors to stderr.
 */
#include "util/log.hpp"

#include <atomic>
#include <cstdio>
#include <string>

namespace nuvo::log {
namespace {

void default_sink(Level level, std::string_view message) {
  if (level != Level::Error) return;
  std::string line = "[nuvo] ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::atomic<Sink> g_sink{&default_sink};

}  // namespace

// A null sink restores the default, so debug and error never call through a null pointer.
void set_sink(Sink sink) { g_sink.store(sink ? sink : &default_sink); }
void reset_sink() { g_sink.store(&default_sink); }
void debug(std::string_view message) { g_sink.load()(Level::Debug, message); }
void error(std::string_view message) { g_sink.load()(Level::Error, message); }

}  // namespace nuvo::log
