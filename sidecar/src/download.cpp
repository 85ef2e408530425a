/*
 * Moves bytes over HTTP with libcurl and hashes files with libsodium. Every transfer starts from
 * make_handle, which limits protocols, follows up to five redirects and aborts stalled transfers.
 * fetch_text collects a small body in memory, while download_resumable appends to a partial file
 * on disk. In a resumable download the header, write and progress callbacks share one Transfer
 * record: the status line decides whether the body continues or replaces the file, each write is
 * checked against the expected size, and the cancel flag is polled throughout. sha256_file hashes
 * the finished file separately.
 */
#include "download.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace nuvo::llm {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

CurlHandle make_handle(const std::string& url, bool allow_loopback_http) {
  // call_once makes curl's process-wide initialisation happen once even when downloads start on
  // several threads.
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle curl(curl_easy_init());
  // A failed curl_easy_init is returned as a null handle; callers turn it into "could not start a
  // transfer".
  if (!curl) return curl;
  const char* protocols = allow_loopback_http ? "http,https" : "https";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, protocols);
  // A redirect may move a file to a CDN, never off https.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer (under 1 byte/s for a minute) fails instead of hanging the setup.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps curl's timeouts from relying on signals, which libcurl needs when it is used from
  // several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "nuvo-llm-server");
  return curl;
}

// Prefers curl's specific error-buffer text, falling back to the generic text for the code when
// the buffer is empty.
std::string curl_failure(CURLcode code, const char* detail) {
  return std::string(detail && *detail ? detail : curl_easy_strerror(code));
}

// written counts the bytes already in the file, including any kept from an earlier attempt; limit
// is the published size it may never exceed.
struct Transfer {
  std::FILE* file = nullptr;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  bool overflow = false;
  bool write_failed = false;
  bool reset_on_first_write = false;  // the server ignored our range: start the file over
  const std::atomic<bool>* cancel = nullptr;
  const std::function<void(std::uint64_t)>* progress = nullptr;
};

std::size_t write_part(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  // Returning fewer bytes than offered makes curl abort with a write error; the flag tells the
  // caller why. Example: with limit 100 and written 90, a 20-byte block overflows and none of it
  // is written.
  if (t.written + bytes > t.limit) {
    t.overflow = true;
    return 0;
  }
  if (std::fwrite(data, 1, bytes, t.file) != bytes) {
    t.write_failed = true;
    return 0;
  }
  t.written += bytes;
  // progress points at a std::function that may be empty, so it is tested before the call.
  if (*t.progress) (*t.progress)(t.written);
  return bytes;
}

int keep_going(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return aborts the transfer, so a cancel takes effect at curl's next progress
  // callback even while no data arrives.
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

// Decides, from the status line, whether the body continues the file or replaces it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Every response's status line passes here, including those of redirects, so the last one before
  // the body decides. "HTTP/1.1 206 Partial Content" gives 206 and keeps appending; 200 means the
  // whole file is coming.
  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    int status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    t.reset_on_first_write = status == 200;
  }
  return size * count;
}

}  // namespace

Failure fetch_text(const std::string& url, bool allow_loopback_http, std::size_t max_bytes, std::string& body) {
  auto curl = make_handle(url, allow_loopback_http);
  if (!curl) return "could not start a transfer";
  struct Sink {
    std::string* body;
    std::size_t max;
  } sink{&body, max_bytes};
  body.clear();
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t n, void* user) -> std::size_t {
    auto& s = *static_cast<Sink*>(user);
    // Going over max_bytes aborts the transfer rather than truncating the body.
    if (s.body->size() + size * n > s.max) return 0;
    s.body->append(data, size * n);
    return size * n;
  });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  // HTTP statuses of 400 and above become curl failures instead of being kept as a body.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return curl_failure(code, detail);
  return std::nullopt;
}

Failure download_resumable(const std::string& url, const std::filesystem::path& part, std::uint64_t expected_size,
                           bool allow_loopback_http, const std::atomic<bool>& cancel,
                           const std::function<void(std::uint64_t done)>& progress) {
  std::error_code ec;
  std::uint64_t have = std::filesystem::exists(part, ec) ? std::filesystem::file_size(part, ec) : 0;
  // A size that cannot be read, or one larger than expected, cannot be continued, so the file is
  // deleted and the download starts from zero.
  if (ec || have > expected_size) {
    std::filesystem::remove(part, ec);
    have = 0;
  }
  // Already complete, so it succeeds without any network access; checking the content is left to
  // sha256_file.
  if (have == expected_size) return std::nullopt;

  auto curl = make_handle(url, allow_loopback_http);
  if (!curl) return "could not start a transfer";
  // Append mode keeps the bytes already downloaded, so new data lands after them.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(part.c_str(), "ab"));
  if (!file) return "cannot write " + part.string();

  Transfer t;
  t.file = file.get();
  t.written = have;
  t.limit = expected_size;
  t.cancel = &cancel;
  t.progress = &progress;
  // Reports the starting point, so a resumed download shows its earlier progress at once.
  if (progress) progress(have);

  // The header callback tells a 200 (whole file) from a 206 (the rest); the first body
  // write of a 200 truncates what we had.
  struct Guard {
    Transfer* t;
    std::filesystem::path part;
    bool truncated = false;
  } guard{&t, part};
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t n, void* user) -> std::size_t {
    auto& g = *static_cast<Guard*>(user);
    if (g.t->reset_on_first_write && !g.truncated) {
      g.truncated = true;
      if (g.t->written > 0) {
        // freopen with "wb" truncates the partial file and reuses the stream. If it fails, the
        // original stream is gone, which is why the stream is tracked in t.file and not only in
        // the unique_ptr.
        g.t->file = std::freopen(g.part.c_str(), "wb", g.t->file);
        if (!g.t->file) {
          g.t->write_failed = true;
          return 0;
        }
        g.t->written = 0;
      }
    }
    return write_part(data, size, n, g.t);
  });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &guard);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, keep_going);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  // A plain Range header rather than curl's resume: a server that answers with the whole
  // file (200) is then read from the start instead of failing the transfer.
  std::string range = std::to_string(have) + "-";
  // With nothing on disk no Range is sent, and a 200 answer then needs no truncation because
  // written is 0.
  if (have > 0) curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);

  CURLcode code = curl_easy_perform(curl.get());
  if (t.file) std::fflush(t.file);
  // freopen may have replaced or closed the stream, so the unique_ptr gives it up and the current
  // stream in t.file is closed instead.
  file.release();
  if (t.file) std::fclose(t.file);

  // Checked first because an aborted transfer also comes back from curl as an error code, and the
  // cancel should be reported as such.
  if (cancel.load()) return "cancelled";
  if (t.overflow) return "the server sent more than the published size";
  if (t.write_failed) return "cannot write " + part.string();
  if (code != CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // The server cannot continue this partial file: the next attempt starts over.
    if (status == 416) std::filesystem::remove(part, ec);
    return curl_failure(code, detail);
  }
  // A transfer can end cleanly but short; the partial file stays for the next call to continue.
  if (t.written != expected_size) return "the download ended early";
  return std::nullopt;
}

std::optional<std::string> sha256_file(const std::filesystem::path& file, const std::atomic<bool>& cancel,
                                       const std::function<void(std::uint64_t done)>& progress) {
  // sodium_init may be called repeatedly; a negative result means the library is unusable,
  // reported like an unreadable file.
  if (sodium_init() < 0) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> buffer(1 << 20);
  std::uint64_t done = 0;
  // Reads in 1 MiB blocks, checking cancel before each. The last, shorter read sets end-of-file
  // but its bytes are still hashed before the loop ends.
  while (in) {
    if (cancel.load()) return std::nullopt;
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    auto got = in.gcount();
    if (got <= 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<unsigned long long>(got));
    done += static_cast<std::uint64_t>(got);
    if (progress) progress(done);
  }
  if (in.bad()) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  // The hex is lowercase, the same form lower_hex stores for the catalogue; the buffer holds 64
  // digits and the terminating zero.
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

}  // namespace nuvo::llm
