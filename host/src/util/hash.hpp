#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvo {

// "'sha256-" + Base64(SHA-256(bytes)) + "'", the form a content security policy expects.
std::string csp_sha256_source(std::string_view bytes);

// A uniformly random 64-bit number from the system's CSPRNG.
std::uint64_t random_u64();

// A content-security-policy nonce: 128 bits from the system's CSPRNG as Base64 text
// (24 characters). Anything shorter is within reach of guessing across many page loads.
std::string random_nonce();

}  // namespace nuvo
