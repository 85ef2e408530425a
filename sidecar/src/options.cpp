/*
 * Turns the command line into Options, decides which addresses may be fetched, and picks how many
 * threads to compute on. parse_options reads the arguments strictly as name-value pairs and
 * returns the first problem as a message instead of Options. url_allowed checks both
 * --catalogue-url and the final catalogue address. compute_threads combines the scheduler's
 * affinity mask with the core ids listed in /proc/cpuinfo.
 */
#include "options.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

namespace nuvo::llm {
namespace {

// The whole text must be a number in range: " 80", "80x" and "-1" (with min 0) all give nullopt.
std::optional<long> parse_number(std::string_view text, long min, long max) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

bool url_allowed(std::string_view url, bool allow_loopback_http) {
  auto has_host_after = [&](std::string_view prefix) {
    return url.starts_with(prefix) && url.size() > prefix.size() && url[prefix.size()] != '/';
  };
  if (has_host_after("https://")) return true;
  if (!allow_loopback_http) return false;
  for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (!url.starts_with(host)) continue;
    auto rest = url.substr(host.size());
    if (rest.empty() || rest.front() == ':' || rest.front() == '/') return true;
  }
  return false;
}

std::variant<Options, std::string> parse_options(std::span<const std::string_view> args,
                                                 std::string_view default_catalogue_url,
                                                 bool test_hooks) {
  Options options;
  options.catalogue_url = std::string(default_catalogue_url);
  bool have_port = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    // Every option takes a value, so a name as the last argument is an error.
    if (i + 1 >= args.size()) return "missing value after " + std::string(name);
    std::string_view value = args[++i];
    if (name == "--port") {
      auto port = parse_number(value, 0, 65535);
      if (!port) return "--port takes a number from 0 to 65535";
      options.port = static_cast<int>(*port);
      have_port = true;
    } else if (name == "--origin") {
      if (value.empty()) return "--origin takes the web client's origin";
      options.origin = std::string(value);
    } else if (name == "--model-dir") {
      if (value.empty()) return "--model-dir takes a directory";
      options.model_dir = std::filesystem::path(std::string(value));
    } else if (name == "--parent-pid") {
      // Process ids are accepted from 1 to 2^30.
      auto pid = parse_number(value, 1, 1L << 30);
      if (!pid) return "--parent-pid takes a process id";
      options.parent_pid = *pid;
    } else if (name == "--catalogue-url" && test_hooks) {
      if (!url_allowed(value, true)) return "--catalogue-url must be https:// or loopback http://";
      options.catalogue_url = std::string(value);
    } else {
      return "unknown option " + std::string(name);
    }
  }
  if (!have_port) return "--port is required";
  if (options.origin.empty()) return "--origin is required";
  if (options.model_dir.empty()) return "--model-dir is required";
  if (!url_allowed(options.catalogue_url, test_hooks)) return "the model catalogue address must be https://";
  return options;
}

int compute_threads() {
  cpu_set_t set;
  int available = 0;
  // The affinity mask counts the CPUs this process may run on, which can be fewer than the machine
  // has.
  if (sched_getaffinity(0, sizeof set, &set) == 0) available = CPU_COUNT(&set);
  if (available <= 0) available = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  // Physical cores: distinct (package, core) pairs; hyper-threads share a core.
  std::set<std::pair<std::string, std::string>> cores;
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, package;
  while (std::getline(cpuinfo, line)) {
    // The value keeps the text after the colon, leading space included. It is taken the same way
    // for every line, so pairs still compare equal.
    auto value = [&] { auto colon = line.find(':'); return colon == std::string::npos ? std::string() : line.substr(colon + 1); };
    // package holds the most recent "physical id", so each "core id" is paired with the package
    // seen before it.
    if (line.starts_with("physical id")) package = value();
    else if (line.starts_with("core id")) cores.emplace(package, value());
  }
  // For example, 8 CPUs with 4 cores of 2 threads each give 4. With affinity limited to 2 CPUs the
  // result is 2. With no core ids at all, the affinity count is used.
  int physical = cores.empty() ? available : std::min<int>(available, static_cast<int>(cores.size()));
  return std::clamp(physical, 1, 8);
}

}  // namespace nuvo::llm
