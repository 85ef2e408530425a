// HTTPS GET through libcurl, https only from the first request to the last redirect, with
// a size cap and the body streamed to progress callbacks as it arrives.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "update/result.hpp"

namespace nuvo::update {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{0};  // whole transfer; zero: no limit
  std::uint64_t max_bytes = 0;
  std::string too_large_message;  // the failure when the body would pass max_bytes
  std::string ca_file;            // extra trust, test builds only
  std::string user_agent;
};

// Called on the fetching thread, only for a successful status, in this order: started
// once (the announced length, if any), progress per received piece, finished once.
struct HttpProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
  std::function<void()> finished;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // capped at max_bytes whatever the status
};

bool is_https(std::string_view url);

// A name and value that can go on the wire as one header line.
bool is_valid_header(std::string_view name, std::string_view value);

// Any status comes back as a response; transport failures, refusals and truncation come
// back as the user's sentence. Blocks: never call on the event loop's thread.
Result<HttpResponse> http_get(const HttpRequest& request, const HttpProgress& progress = {});

}  // namespace nuvo::update
