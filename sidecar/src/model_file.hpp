// A model file the user already has on this computer, brought into the model folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <sodium.h>

namespace nuvo::llm {

// Whether the first bytes of a file are a GGUF header this server can read: the magic
// "GGUF" and a format version from 1 to 3 (little-endian). Fewer than eight bytes is no.
bool looks_like_gguf(std::string_view first_bytes);

// A display name from the file's own name: no folders, no ".gguf", printable, at most 80 bytes.
std::string model_name_from_file(std::string_view file_name);

// Receives the file as it arrives: checks its header from the first bytes, hashes every byte
// and writes beside the final name. Anything short of keep() removes the partial file.
class ModelFileIntake {
 public:
  ModelFileIntake(std::filesystem::path part, std::uint64_t expected_size);
  ~ModelFileIntake();
  ModelFileIntake(const ModelFileIntake&) = delete;
  ModelFileIntake& operator=(const ModelFileIntake&) = delete;

  // False stops the transfer; error() says why in a sentence for the user.
  bool write(const char* data, std::size_t size);
  // After the last byte: the lowercase hex SHA-256 of the whole file, or nothing (see error()).
  std::optional<std::string> finish();
  // Moves the finished file to its final name; the intake no longer removes it.
  bool keep(const std::filesystem::path& final_path);

  const std::string& error() const { return error_; }
  std::uint64_t received() const { return received_; }

 private:
  bool fail(std::string why);

  std::filesystem::path part_;
  std::uint64_t expected_;
  std::ofstream out_;
  crypto_hash_sha256_state hash_{};
  std::string head_;  // the first bytes, until the header has been checked
  bool header_checked_ = false;
  std::uint64_t received_ = 0;
  std::string error_;
  bool kept_ = false;
};

}  // namespace nuvo::llm
