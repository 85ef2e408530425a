// The local model server shipped beside the executable: how it is started, what its
// output means, and how it is stopped when the window closes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services.hpp"

namespace nuvo::sidecar {

inline constexpr std::string_view kPort = "8765";
inline constexpr std::string_view kReadyText = "[nuvo-llm] model loaded";
inline constexpr std::string_view kReadyEvent = "sidecar-ready";
inline constexpr std::string_view kEchoPrefix = "[sidecar] ";

// The one piece of state the hooks share. The id is forgotten once the sidecar's exit
// has been seen: after that the id may belong to an unrelated process.
struct SidecarState {
  std::mutex guard;
  std::optional<std::uint32_t> pid;
};

void record(SidecarState& state, std::uint32_t pid);
void forget(SidecarState& state, std::uint32_t pid);  // only if `pid` is still the one recorded
std::optional<std::uint32_t> recorded(SidecarState& state);

// Program path followed by the eight arguments, in their fixed order. The models path is
// passed as text, with bytes that are not UTF-8 replaced.
std::vector<std::string> command_line(const std::filesystem::path& program, std::string_view origin,
                                      const std::filesystem::path& models_dir, std::uint32_t parent_pid);

// Where the server looks for models: "models" in the application's data directory.
std::filesystem::path models_dir(const std::filesystem::path& user_data_dir, std::string_view identifier);

std::vector<std::string> kill_command(std::uint32_t pid);

// What one output line (either stream) turns into.
struct LineOutcome {
  std::optional<std::string> echo;  // the "[sidecar] ..." line, absent for a blank line
  bool ready = false;
};
LineOutcome handle_line(std::string_view raw);

// Cuts a byte stream into lines. A line longer than the cap is handed on in pieces so a
// child that never ends its line cannot grow the host without bound.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = 1 << 20) : max_line_(max_line) {}
  // Complete lines in `chunk` (without their "\n").
  std::vector<std::string> feed(std::string_view chunk);
  // The unterminated rest, at end of stream.
  std::optional<std::string> finish();

 private:
  std::string partial_;
  std::size_t max_line_;
};

std::string no_sidecar_message(std::string_view error);
std::string spawn_failed_message(std::string_view error);
inline constexpr std::string_view kNoDataDirMessage = "failed to resolve app data dir";

// The setup hook. Returns false only when the program must stop (no data directory);
// a missing or unstartable sidecar is reported and the program runs on.
struct Settings {
  std::string_view identifier;  // names the application data directory
  std::string_view origin;      // where the host serves the web client
  std::string_view program;     // file name beside the executable
};
bool start(SidecarState& state, Services& services, const Settings& settings);

// The window-event hook's part for a close request: kill -9 the recorded sidecar, not
// awaited, failure ignored.
void stop(SidecarState& state, Services& services);

}  // namespace nuvo::sidecar
