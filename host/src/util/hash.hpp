#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvo {

// "'sha256-" + Base64(SHA-256(bytes)) + "'", the form a content security policy expects.
std::string csp_sha256_source(std::string_view bytes);

// A uniformly random 64-bit number from the system's CSPRNG; nonces must be unguessable.
std::uint64_t random_u64();

}  // namespace nuvo
