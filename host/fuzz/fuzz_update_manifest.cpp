// Manifests and signatures come from the network: any bytes give an offer or a message.
#include <cstdint>
#include <string_view>

#include "update/manifest.hpp"
#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)nuvo::update::parse_manifest(text);
  (void)nuvo::update::parse_signature(text);
  (void)nuvo::update::parse_public_key(text);
  return 0;
}
