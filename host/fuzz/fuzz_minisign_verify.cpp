// A downloaded signature and the bytes it covers are both outside input: any of them gives a
// verdict, never a crash, and a forged one is never accepted under our key.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "update/minisign.hpp"

namespace {

std::string key_text;

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  key_text = read(NUVO_UPDATE_FIXTURES "/signer.pub");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The signature file, then a NUL, then the bytes it claims to sign.
  auto split = input.find('\0');
  std::string_view signature = input.substr(0, split);
  std::string_view payload = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  (void)nuvo::update::verify_minisign(key_text, signature, payload);
  if (auto key = nuvo::update::parse_public_key(key_text)) {
    if (auto parsed = nuvo::update::parse_signature(signature)) {
      (void)nuvo::update::verify_trusted_comment(*key, *parsed);
      (void)nuvo::update::check_signed_version(parsed->trusted_comment, "1.2.3", "1.0.0", false);
    }
  }
  (void)nuvo::update::check_signed_version(input, "1.2.3", "1.0.0", true);
  return 0;
}
