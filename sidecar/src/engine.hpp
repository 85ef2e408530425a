// The loaded model and its one context: loading, and generating a chat answer token by token.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct llama_model;
struct llama_context;

namespace nuvo::llm {

struct ChatMessage {
  std::string role;  // system, user or assistant
  std::string content;
};

struct GenerationRequest {
  std::vector<ChatMessage> messages;
  int max_tokens = 512;
  float temperature = 0.8f;  // 0: always the most likely token
  float top_p = 0.95f;
  std::optional<std::uint32_t> seed;
  bool json_object = false;  // constrain the answer to one JSON object
};

struct GenerationResult {
  enum class Status { ok, not_loaded, too_long, failed } status = Status::ok;
  std::string finish_reason;  // "stop" or "length"
  int prompt_tokens = 0;
  int completion_tokens = 0;
  std::string error;
};

class Engine {
 public:
  explicit Engine(int threads);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Replaces whatever is loaded. progress gets 0..1 and may answer false to abandon.
  bool load(const std::filesystem::path& file, const std::function<bool(float)>& progress, std::string& error);
  void unload();
  bool loaded() const { return loaded_.load(); }
  int threads() const { return threads_; }

  // One answer at a time; on_text gets the text of each generated token in order (possibly
  // empty while a multi-byte character is incomplete) and answers false to stop early.
  GenerationResult generate(const GenerationRequest& request, const std::function<bool(std::string_view)>& on_text);

 private:
  void free_locked();

  const int threads_;
  std::mutex mutex_;
  std::atomic<bool> loaded_{false};
  llama_model* model_ = nullptr;
  llama_context* context_ = nullptr;
};

// The longest prefix of text that does not end inside a UTF-8 sequence.
std::size_t complete_utf8_prefix(std::string_view text);

// Quiets the library: only its errors reach standard error.
void quiet_library_logs();

}  // namespace nuvo::llm
