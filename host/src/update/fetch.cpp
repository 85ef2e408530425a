/*
 * Performs one HTTPS GET with libcurl and collects the body in memory. http_get checks the URL and
 * headers, sets up an easy handle whose write callback on_body appends each piece to a shared
 * Transfer and enforces the byte cap, then maps curl's result to a user-facing failure. The
 * Transfer's started flag makes the "started" progress call happen at most once: from the first
 * successful body piece or, for an empty body, after the transfer. Any HTTP status is returned as
 * a response.
 */
#include "update/fetch.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "update/messages.hpp"
#include "util/owned.hpp"

namespace nuvo::update {
namespace {

using Easy = Owned<CURL, curl_easy_cleanup>;
using HeaderList = Owned<curl_slist, curl_slist_free_all>;

// libcurl's global setup runs once per process, before the first transfer; if it fails, the
// program aborts.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != 0) std::abort();
  });
}

bool is_success(long status) { return status >= 200 && status < 300; }

struct Transfer {
  CURL* easy = nullptr;
  const HttpRequest* request = nullptr;
  const HttpProgress* progress = nullptr;
  HttpResponse response;
  bool started = false;
  bool too_large = false;

  // curl reports -1 when the server announced no Content-Length, and that becomes nothing.
  void start_once() {
    if (started) return;
    started = true;
    if (!progress->started) return;
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    progress->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // The cap applies whatever the status. With max_bytes 100, 90 bytes held and a 20-byte piece
  // arriving, 110 passes the cap and the transfer stops.
  if (t->response.body.size() + n > t->request->max_bytes) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->response.body.append(data, n);
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  // Progress is reported only for a 2xx status, so an error page's body is stored but never
  // announced.
  if (is_success(status)) {
    t->start_once();
    if (t->progress->progress) t->progress->progress(n);
  }
  return n;
}

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

bool is_valid_header(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (char c : name) {
    // Names are limited to HTTP token characters. Values may hold anything except CR, LF and NUL,
    // which would split or cut the header line.
    bool token = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!token) return false;
  }
  for (char c : value)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

Result<HttpResponse> http_get(const HttpRequest& request, const HttpProgress& progress) {
  if (!is_https(request.url)) return fail(std::string(msg::kInsecureDownload));
  ensure_curl();
  Easy easy(curl_easy_init());
  if (!easy) return fail(msg::unreachable("out of memory"));
  CURL* c = easy.get();

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    if (!is_valid_header(name, value)) return fail(std::string(msg::kBadHeader));
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) return fail(msg::unreachable("out of memory"));
    // The old head is released rather than freed, because the returned list still contains it. A
    // failed append leaves the old list owned, and it is freed on return.
    headers.release();
    headers.reset(next);
  }

  Transfer t;
  t.easy = c;
  t.request = &request;
  t.progress = &progress;

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Both the first request and every redirect: an update must never travel in the clear.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30'000L);
  if (request.timeout.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  // Without an overall limit a stalled download must still end: under 1 byte/s for a minute.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // Lets curl refuse early when the announced length already passes the cap; on_body still guards
  // bodies whose length was not announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  // Checked before the switch because the callback's refusal surfaces as a write error, which
  // would otherwise read as unreachable.
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) return fail(request.too_large_message);
  switch (rc) {
    case CURLE_OK: break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address was checked above, so this was a redirect.
      return fail(std::string(msg::kInsecureRedirect));
    case CURLE_PARTIAL_FILE: return fail(std::string(msg::kTruncated));
    case CURLE_RECV_ERROR:
      // A receive error after some body arrived counts as truncation; with nothing received, it is
      // a connection failure.
      if (!t.response.body.empty()) return fail(std::string(msg::kTruncated));
      return fail(msg::unreachable(curl_easy_strerror(rc)));
    case CURLE_OPERATION_TIMEDOUT: return fail(std::string(msg::kTimedOut));
    default: return fail(msg::unreachable(curl_easy_strerror(rc)));
  }
  if (is_success(t.response.status)) {
    t.start_once();  // an empty body never reached the write callback
    if (progress.finished) progress.finished();
  }
  return std::move(t.response);
}

}  // namespace nuvo::update
