// The update channel as the window sees it: a check leaves an offer on the host behind a
// handle; download, install and close work on handles. Blocking calls (check, download,
// install) belong on a worker thread; the handle table is safe to use from any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/config.hpp"
#include "update/install.hpp"
#include "update/manifest.hpp"
#include "update/result.hpp"

namespace nuvo::update {

using Handle = std::uint32_t;

// One download event as the page receives it: {"event": "Started", "data":
// {"contentLength": n}} (no "contentLength" when unannounced), {"event": "Progress",
// "data": {"chunkLength": n}}, {"event": "Finished"}.
using EventSink = std::function<void(const nlohmann::json& event)>;

struct CheckOptions {
  std::chrono::milliseconds timeout{0};
  std::vector<std::pair<std::string, std::string>> headers;
};

class Updater {
 public:
  Updater(UpdateConfig config, InstallTarget target) : config_(std::move(config)), target_(std::move(target)) {}

  // The offer as JSON with its handle, or null when nothing newer is published.
  Result<nlohmann::json> check(const CheckOptions& options);

  // Streams the offer's archive and verifies it; the handle of the verified bytes.
  Result<Handle> download(Handle offer, const EventSink& events);

  // Installs bytes from download() for that offer.
  Status install(Handle offer, Handle bytes);

  // download() then install(), without keeping the bytes behind a handle.
  Status download_and_install(Handle offer, const EventSink& events);

  // Frees an offer or downloaded bytes. False when the handle is not (or no longer) ours.
  bool close(Handle handle);

  const UpdateConfig& config() const { return config_; }

 private:
  struct Bytes {
    Handle offer;
    std::shared_ptr<const std::string> data;
  };
  using Entry = std::variant<std::shared_ptr<const Offer>, Bytes>;

  Handle keep(Entry entry);
  std::shared_ptr<const Offer> offer(Handle handle);
  Result<std::shared_ptr<const std::string>> fetch_verified(const Offer& offer, const EventSink& events);
  Status install_bytes(std::string_view bytes);

  UpdateConfig config_;
  InstallTarget target_;
  std::mutex table_guard_;
  Handle next_ = 1;
  std::map<Handle, Entry> table_;
  std::mutex install_guard_;  // one install at a time
};

}  // namespace nuvo::update
