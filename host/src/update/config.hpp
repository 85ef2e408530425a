// What the update channel is configured with. Everything comes from the build; tests
// construct their own to point at a loopback server.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo::update {

// How this build is packaged, as the last part of its platform key: an application
// directory shipped as a gzip tar.
inline constexpr std::string_view kPackageKind = "dir";

struct Limits {
  std::uint64_t manifest_bytes = 1 << 20;
  std::uint64_t archive_bytes = std::uint64_t{512} << 20;
  std::uint64_t unpacked_bytes = std::uint64_t{2} << 30;
  std::uint64_t archive_entries = 100'000;
};

struct UpdateConfig {
  std::string endpoint;
  std::string public_key;  // Base64 of the signer's two-line minisign public key file
  bool allow_downgrades = false;
  std::string ca_file;  // extra trusted certificates; only a test build carries one
  std::string current_version;
  std::vector<std::string> platform_keys;  // most specific first
  std::string user_agent;
  // Installed from a package: its files belong to the package manager, which updates them.
  bool package_managed = false;
  Limits limits;
};

// The configuration compiled into this build, for a program of `version`.
UpdateConfig compiled_config(std::string_view version);

// "os-arch-kind" then "os-arch": the keys a manifest's "platforms" object is searched by.
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, std::string_view kind);
std::vector<std::string> this_platform_keys();

}  // namespace nuvo::update
