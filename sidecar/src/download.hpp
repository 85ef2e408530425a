// Fetching over https (loopback http in test builds) with libcurl, and file checksums.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nuvo::llm {

// An error text, or nothing on success.
using Failure = std::optional<std::string>;

// Small documents (the catalogue): the body, at most max_bytes.
Failure fetch_text(const std::string& url, bool allow_loopback_http, std::size_t max_bytes, std::string& body);

// Continues the partial file `part` until it holds expected_size bytes, asking the server
// for the missing range; starts over when the server ignores the range. Never writes past
// expected_size. Keeps what arrived when interrupted, so a later call resumes.
Failure download_resumable(const std::string& url, const std::filesystem::path& part, std::uint64_t expected_size,
                           bool allow_loopback_http, const std::atomic<bool>& cancel,
                           const std::function<void(std::uint64_t done)>& progress);

// Lowercase hex SHA-256 of a file; nothing when cancelled or unreadable.
std::optional<std::string> sha256_file(const std::filesystem::path& file, const std::atomic<bool>& cancel,
                                       const std::function<void(std::uint64_t done)>& progress);

}  // namespace nuvo::llm
