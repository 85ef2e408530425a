// The command line the desktop host passes, and the address rules for everything fetched.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace nuvo::llm {

struct Options {
  int port = 0;                    // 0: any free port (the listening line says which)
  std::string origin;              // the one web origin allowed to call us from a page
  std::filesystem::path model_dir;
  std::optional<long> parent_pid;  // exit once this process is gone
  std::string catalogue_url;       // the build's catalogue unless a test build overrides it
};

// Parses the arguments after the program name. Test builds also take
// --catalogue-url, which may name a loopback http:// server; release builds refuse it.
std::variant<Options, std::string> parse_options(std::span<const std::string_view> args,
                                                 std::string_view default_catalogue_url,
                                                 bool test_hooks);

// https:// anywhere; plain http:// only to the loopback interface and only when allowed.
bool url_allowed(std::string_view url, bool allow_loopback_http);

// Cores to compute on: physical cores available to us, capped. The library's own default
// counts hyper-threads and oversubscribes small machines.
int compute_threads();

}  // namespace nuvo::llm
