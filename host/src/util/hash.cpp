#include "util/hash.hpp"

#include <sodium.h>

#include <cstdlib>
#include <iterator>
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
  // One trip to the kernel's CSPRNG per 64 nonces: each call would otherwise be a system
  // call on the path of every page load. The buffer is per thread and never reused.
  thread_local std::uint64_t buffer[64];
  thread_local std::size_t left = 0;
  if (left == 0) {
    ensure_sodium();
    randombytes_buf(buffer, sizeof buffer);
    left = std::size(buffer);
  }
  std::uint64_t value = buffer[--left];
  buffer[left] = 0;
  return value;
}

std::string random_nonce() {
  std::uint64_t bits[2] = {random_u64(), random_u64()};
  char b64[sodium_base64_ENCODED_LEN(sizeof bits, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, reinterpret_cast<const unsigned char*>(bits), sizeof bits,
                    sodium_base64_VARIANT_ORIGINAL);
  return b64;
}

}  // namespace nuvo
