/*
 * Checks, names and takes in a model file that streams in from the user's computer.
 * looks_like_gguf reads the magic and the little-endian version from the first eight bytes.
 * ModelFileIntake gathers those bytes as they arrive and checks them once eight are present. It
 * hashes and writes every chunk to the part file and keeps the first error as the message for the
 * user. finish confirms the byte count and returns the digest as hex, keep renames the part file
 * into place, and the destructor deletes the part file unless keep succeeded.
 */
#include "model_file.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nuvo::llm {

bool looks_like_gguf(std::string_view first_bytes) {
  if (first_bytes.size() < 8 || first_bytes.substr(0, 4) != "GGUF") return false;
  std::uint32_t version = 0;
  // Bytes 4..7 are read most significant first: bytes 03 00 00 00 give version 3.
  for (int i = 3; i >= 0; --i) version = (version << 8) | static_cast<unsigned char>(first_bytes[4 + i]);
  return version >= 1 && version <= 3;
}

std::string model_name_from_file(std::string_view file_name) {
  auto slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  // The name must be longer than five bytes, so a file named just ".gguf" keeps its name. The
  // comparison ignores case: "Model.GGUF" becomes "Model".
  if (file_name.size() > 5) {
    std::string tail(file_name.substr(file_name.size() - 5));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == ".gguf") file_name.remove_suffix(5);
  }
  std::string name;
  for (unsigned char c : file_name) {
    // Control characters could forge lines in the log or the status; UTF-8 passes through.
    if (c < 0x20 || c == 0x7f) continue;
    name.push_back(static_cast<char>(c));
  }
  // Cut to 80 bytes, then trailing continuation bytes and one lead byte are removed. A character
  // split by the cut is thus dropped whole; for example, a trailing C3 left without its A9 is
  // removed.
  if (name.size() > 80) {
    name.resize(80);
    // Never end in the middle of a UTF-8 sequence.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
  }
  // The name is empty for an empty input, a path ending in a slash, or a name made only of control
  // characters.
  return name.empty() ? std::string("Model file") : name;
}

ModelFileIntake::ModelFileIntake(std::filesystem::path part, std::uint64_t expected_size)
    : part_(std::move(part)), expected_(expected_size), out_(part_, std::ios::binary | std::ios::trunc) {
  crypto_hash_sha256_init(&hash_);
  // After a failed open, error_ is set, and write refuses every chunk.
  if (!out_) fail("The model folder cannot be written to.");
}

ModelFileIntake::~ModelFileIntake() {
  // Once keep has renamed the file there is nothing to delete. The error_code form keeps the
  // destructor from throwing.
  if (kept_) return;
  out_.close();
  std::error_code ec;
  std::filesystem::remove(part_, ec);
}

bool ModelFileIntake::fail(std::string why) {
  // Only the first reason is kept; later failures still return false.
  if (error_.empty()) error_ = std::move(why);
  return false;
}

bool ModelFileIntake::write(const char* data, std::size_t size) {
  if (!error_.empty()) return false;
  // Checked before anything is hashed or written, so the file never grows past its announced size.
  if (received_ + size > expected_) return fail("The file is larger than its announced size.");
  if (!header_checked_) {
    // Takes only enough bytes to reach eight. For example, chunks of 3 and then 10 bytes add 3 and
    // then 5.
    head_.append(data, std::min<std::size_t>(size, 8 - head_.size()));
    if (head_.size() >= 8) {
      // A bad header fails before the chunk that completes it is hashed or written.
      if (!looks_like_gguf(head_)) return fail("This file is not a GGUF model.");
      header_checked_ = true;
    }
  }
  crypto_hash_sha256_update(&hash_, reinterpret_cast<const unsigned char*>(data), size);
  if (!out_.write(data, static_cast<std::streamsize>(size))) return fail("The model file could not be written; is the disk full?");
  received_ += size;
  return true;
}

std::optional<std::string> ModelFileIntake::finish() {
  if (!error_.empty()) return std::nullopt;
  // Fewer than eight bytes arrived in total, so no header was ever checked.
  if (!header_checked_) {
    fail("This file is not a GGUF model.");
    return std::nullopt;
  }
  if (received_ != expected_) {
    fail("The file did not arrive whole. Please try again.");
    return std::nullopt;
  }
  // Buffered bytes may fail only at flush, so this runs before the hash is reported as good.
  if (!out_.flush()) {
    fail("The model file could not be written; is the disk full?");
    return std::nullopt;
  }
  out_.close();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&hash_, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  // sodium_bin2hex writes lowercase hex: 64 characters and a terminating NUL.
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

bool ModelFileIntake::keep(const std::filesystem::path& final_path) {
  std::error_code ec;
  // On POSIX a file already at final_path is replaced.
  std::filesystem::rename(part_, final_path, ec);
  if (ec) return fail("The model file could not be kept in the model folder.");
  kept_ = true;
  return true;
}

}  // namespace nuvo::llm
