// Choosing, fetching, verifying and loading the local model, and the status the client polls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue.hpp"
#include "engine.hpp"

namespace nuvo::llm {

struct SetupConfig {
  std::filesystem::path model_dir;
  std::string catalogue_url;
  bool allow_loopback_http = false;  // test builds only
};

// Hands each received chunk of a request body to the sink, in order, until the body ends;
// false when the transfer broke off or the sink refused a chunk.
using BodyReader = std::function<bool(const std::function<bool(const char*, std::size_t)>& sink)>;

struct SelectAnswer {
  int http_status;
  nlohmann::json body;  // the status on success, {"detail": ...} otherwise
};

class ModelSetup {
 public:
  ModelSetup(SetupConfig config, Engine& engine);
  ~ModelSetup();
  ModelSetup(const ModelSetup&) = delete;
  ModelSetup& operator=(const ModelSetup&) = delete;

  // Reads the remembered catalogue and choice, resumes work on that choice and starts
  // fetching the current catalogue.
  void start();
  nlohmann::json status() const;
  SelectAnswer select(const std::string& key);
  // A GGUF file the user already has: checked, hashed and kept in the model folder as it
  // arrives, then chosen and loaded like a downloaded one.
  SelectAnswer import_file(const std::string& file_name, std::uint64_t size, const BodyReader& read);

 private:
  void fetch_catalogue_until_done();
  void prepare(ModelOffer offer);  // worker: download, verify, load
  void set_error(const std::string& what);
  SelectAnswer choose_locked(std::unique_lock<std::mutex>& lock, const ModelOffer& offer);
  void quiet_note(const std::string& text);  // the log file only
  bool stop_requested() const { return cancel_.load() || shutting_down_.load(); }
  void restart_worker_locked(std::unique_lock<std::mutex>& lock, const ModelOffer& offer);
  std::filesystem::path model_path(const ModelOffer& offer) const;

  const SetupConfig config_;
  Engine& engine_;

  mutable std::mutex mutex_;  // guards everything below except the threads and flags
  std::vector<ModelOffer> offers_;
  std::optional<ModelOffer> selected_;
  std::string reason_ = "needs_selection";
  bool downloading_ = false;
  bool ready_ = false;
  double progress_ = 0.0;
  bool importing_ = false;
  double import_progress_ = 0.0;

  std::mutex select_mutex_;  // one selection at a time
  std::mutex import_mutex_;  // one file coming in at a time
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::thread catalogue_thread_;
  std::atomic<bool> shutting_down_{false};
  std::condition_variable wake_catalogue_;
};

}  // namespace nuvo::llm
