#include "util/hash.hpp"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

namespace nuvo {
namespace {
void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init only fails when the system has no entropy source at all; serving pages
    // with guessable nonces would be worse than not serving them.
    if (sodium_init() < 0) std::abort();
  });
}
}  // namespace

std::string csp_sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  std::string out = "'sha256-";
  out += b64;
  out += "'";
  return out;
}

std::uint64_t random_u64() {
  ensure_sodium();
  std::uint64_t value = 0;
  randombytes_buf(&value, sizeof value);
  return value;
}

}  // namespace nuvo
