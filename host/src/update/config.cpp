/*
 * Builds the update configuration from values fixed at build time. It derives this machine's
 * platform keys from the compiler's target processor, and an unsupported processor stops the
 * build.
 */
#include "update/config.hpp"

#include "nuvo_config.h"

namespace nuvo::update {
namespace {

constexpr std::string_view this_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
#error "no update platform key for this processor"
#endif
}

}  // namespace

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, std::string_view kind) {
  // For "linux", "x86_64" and "dir" this gives "linux-x86_64-dir", then "linux-x86_64".
  std::string base = std::string(os) + "-" + std::string(arch);
  return {base + "-" + std::string(kind), base};
}

std::vector<std::string> this_platform_keys() { return platform_keys("linux", this_arch(), kPackageKind); }

UpdateConfig compiled_config(std::string_view version) {
  UpdateConfig c;
  c.endpoint = NUVO_CFG_UPDATE_ENDPOINT;
  c.public_key = NUVO_CFG_UPDATE_PUBKEY;
  c.ca_file = NUVO_CFG_UPDATE_CA_FILE;
  c.current_version = std::string(version);
  c.platform_keys = this_platform_keys();
  c.user_agent = "nuvo-desktop/" + std::string(version);
  // Any nonzero build value counts as package-managed.
  c.package_managed = NUVO_PACKAGE_MANAGED != 0;
  return c;
}

}  // namespace nuvo::update
