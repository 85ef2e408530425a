/*
 * Takes the model from a choice to a loaded Engine and reports each stage. ModelSetup keeps the
 * offers, the chosen offer and the progress fields under mutex_. A catalogue thread fetches the
 * offer list with growing pauses until one attempt succeeds. A single worker thread runs prepare,
 * which downloads or finds the file, checks its size and SHA-256, renames it into place and loads
 * it. select and import_file both end in choose_locked, which saves the choice and, through
 * restart_worker_locked, cancels and joins the old worker before starting a new one.
 */
#include "setup.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "download.hpp"
#include "model_file.hpp"

namespace nuvo::llm {
namespace {

constexpr const char* kCatalogueCopy = "catalogue.json";   // the last catalogue that was read
constexpr const char* kSelectionFile = "selection.json";  // the chosen offer, as chosen
constexpr const char* kLogFile = "nuvo-llm.log";           // what is worth keeping but not saying
// 1 << 20 is a 1 MiB cap on the catalogue body.
constexpr std::size_t kMaxCatalogueBytes = 1 << 20;
// 256ull << 20 is 256 MiB.
constexpr std::uint64_t kSpareDiskBytes = 256ull << 20;  // left free after a model file comes in

// Returns the whole file as bytes; nullopt means only that the file could not be opened.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written beside and renamed over, so a crash never leaves half a file.
bool write_file_atomically(const std::filesystem::path& path, const std::string& text) {
  auto temporary = path;
  temporary += ".tmp";
  {
    // The scope closes the stream before the rename, so every byte is on disk when the file takes
    // the real name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

// Printed to stdout and flushed at once, so a reader of the pipe sees each line as it happens.
void log_line(const std::string& text) {
  std::printf("[nuvo-llm] %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

ModelSetup::ModelSetup(SetupConfig config, Engine& engine) : config_(std::move(config)), engine_(engine) {}

ModelSetup::~ModelSetup() {
  // Both flags are set before the notify. The catalogue wait then sees shutting_down_, and the
  // cancel_ flag handed to download, hashing and loading stops the worker.
  shutting_down_ = true;
  cancel_ = true;
  wake_catalogue_.notify_all();
  if (catalogue_thread_.joinable()) catalogue_thread_.join();
  if (worker_.joinable()) worker_.join();
}

std::filesystem::path ModelSetup::model_path(const ModelOffer& offer) const {
  // The key names the file: key "abc" maps to model_dir/abc.gguf.
  return config_.model_dir / (offer.key + ".gguf");
}

void ModelSetup::start() {
  // The saved catalogue provides offers while offline. A missing or invalid copy leaves offers_
  // empty.
  if (auto text = read_file(config_.model_dir / kCatalogueCopy)) {
    auto parsed = parse_catalogue(*text, config_.allow_loopback_http);
    if (auto* catalogue = std::get_if<Catalogue>(&parsed)) offers_ = catalogue->models;
  }
  std::optional<ModelOffer> remembered;
  if (auto text = read_file(config_.model_dir / kSelectionFile)) {
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    // A selection file that is not valid JSON or not a valid offer gives nothing, so no worker
    // starts.
    remembered = offer_from_json(doc, config_.allow_loopback_http);
  }
  if (remembered) {
    std::unique_lock lock(mutex_);
    log_line("resuming setup of " + remembered->key);
    restart_worker_locked(lock, *remembered);
  }
  // Started even when a saved catalogue was read, so a newer list replaces it once one can be
  // fetched.
  catalogue_thread_ = std::thread([this] { fetch_catalogue_until_done(); });
}

void ModelSetup::fetch_catalogue_until_done() {
  // The pause doubles after each failure: 5, 10, 20 and so on up to 600 seconds.
  auto wait = std::chrono::seconds(5);
  std::string said;  // the last failure written down, so a retry that fails alike says nothing
  while (!shutting_down_) {
    std::string body;
    Failure failure = fetch_text(config_.catalogue_url, config_.allow_loopback_http, kMaxCatalogueBytes, body);
    if (!failure) {
      auto parsed = parse_catalogue(body, config_.allow_loopback_http);
      if (auto* catalogue = std::get_if<Catalogue>(&parsed)) {
        for (const auto& why : catalogue->skipped) log_line("catalogue entry left out: " + why);
        write_file_atomically(config_.model_dir / kCatalogueCopy, body);
        // A success is noted only after a failure was written down, so the log pairs the two.
        if (!said.empty()) quiet_note("model catalogue read");
        std::lock_guard lock(mutex_);
        // The thread ends after its first good catalogue and never refreshes it.
        offers_ = catalogue->models;
        return;
      }
      // A catalogue that cannot be parsed is treated like a failed fetch and retried with the same
      // pauses.
      failure = std::get<std::string>(parsed);
    }
    // Offline is normal for us: this goes to the log file, once per reason, never the terminal.
    if (*failure != said) quiet_note("model catalogue unavailable (" + *failure + "); retrying quietly");
    said = *failure;
    std::unique_lock lock(mutex_);
    // Returns early only when the destructor sets shutting_down_ and notifies; otherwise it waits
    // out the full pause.
    wake_catalogue_.wait_for(lock, wait, [this] { return shutting_down_.load(); });
    wait = std::min<std::chrono::seconds>(wait * 2, std::chrono::minutes(10));
  }
}

void ModelSetup::quiet_note(const std::string& text) {
  std::ofstream log(config_.model_dir / kLogFile, std::ios::app);
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char when[32];
  // gmtime gives UTC, which matches the Z suffix.
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  log << when << ' ' << text << '\n';
}

nlohmann::json ModelSetup::status() const {
  std::lock_guard lock(mutex_);
  nlohmann::json models = nlohmann::json::array();
  bool selected_listed = false;
  for (const auto& offer : offers_) {
    models.push_back(offer_to_json(offer, false));
    selected_listed = selected_listed || (selected_ && selected_->key == offer.key);
  }
  // Offline before the catalogue was ever read, the remembered choice still shows.
  if (selected_ && !selected_listed) models.push_back(offer_to_json(*selected_, false));
  return {
      {"ready", ready_},
      {"requires_selection", !selected_.has_value()},
      {"reason", reason_},
      {"downloading", downloading_},
      {"progress", progress_},
      {"importing", importing_},
      {"import_progress", import_progress_},
      {"selected_model", selected_ ? selected_->key : std::string()},
      {"models", std::move(models)},
  };
}

SelectAnswer ModelSetup::select(const std::string& key) {
  // select_mutex_ keeps a choice from the select route and one from an import from interleaving
  // their restarts. mutex_ then guards the offers.
  std::lock_guard one_at_a_time(select_mutex_);
  std::unique_lock lock(mutex_);
  const ModelOffer* offer = nullptr;
  for (const auto& o : offers_)
    if (o.key == key) offer = &o;
  // A remembered choice can be selected again even before any catalogue has been read.
  if (!offer && selected_ && selected_->key == key) offer = &*selected_;
  if (!offer) {
    // With no offer list at all, the key cannot be judged, so the answer is 503 rather than 404.
    if (offers_.empty()) return {503, {{"detail", "The model list is not available yet."}}};
    return {404, {{"detail", "Unknown model."}}};
  }
  bool same = selected_ && selected_->key == key;
  bool failed = reason_.starts_with("error:");
  // Selecting the current choice only reports status. After an "error:" reason, the same key
  // counts as a retry and restarts the worker.
  if (same && !failed) {
    // status() takes mutex_ itself, and std::mutex is not recursive.
    lock.unlock();
    return {200, status()};
  }
  // The offer is copied because restart_worker_locked unlocks while joining. Meanwhile the
  // catalogue thread may replace offers_, and selected_ is overwritten, either of which would
  // leave the pointer dangling.
  return choose_locked(lock, ModelOffer(*offer));
}

SelectAnswer ModelSetup::choose_locked(std::unique_lock<std::mutex>& lock, const ModelOffer& chosen) {
  // The choice is saved first, and a failed save leaves the running worker untouched.
  if (!write_file_atomically(config_.model_dir / kSelectionFile, offer_to_json(chosen, true).dump(2))) {
    return {500, {{"detail", "Could not save the choice in the model folder."}}};
  }
  log_line("selected " + chosen.key);
  restart_worker_locked(lock, chosen);
  lock.unlock();
  return {200, status()};
}

SelectAnswer ModelSetup::import_file(const std::string& file_name, std::uint64_t size, const BodyReader& read) {
  // A second import is turned away with 409 instead of waiting behind the first.
  std::unique_lock one_file(import_mutex_, std::try_to_lock);
  if (!one_file.owns_lock()) return {409, {{"detail", "Another model file is being brought in. Please wait for it to finish."}}};
  // Eight bytes is the smallest GGUF header, so a smaller announced size is refused before
  // reading.
  if (size < 8) return {400, {{"detail", "This file is not a GGUF model."}}};
  std::error_code ec;
  auto space = std::filesystem::space(config_.model_dir, ec);
  // The space check is skipped if the query fails. For example, a 4 GiB file needs 4 GiB plus 256
  // MiB free.
  if (!ec && space.available < size + kSpareDiskBytes)
    return {507, {{"detail", "There is not enough free disk space for this model file."}}};

  // One fixed part name is enough because import_mutex_ allows one import at a time.
  auto part = config_.model_dir / "incoming.gguf.part";
  ModelFileIntake intake(part, size);
  {
    std::lock_guard lock(mutex_);
    importing_ = true;
    import_progress_ = 0.0;
  }
  bool whole = read([&](const char* data, std::size_t n) {
    if (!intake.write(data, n)) return false;
    std::lock_guard lock(mutex_);
    // Progress is the fraction of the announced size: 1 GiB received of 4 GiB gives 0.25.
    import_progress_ = static_cast<double>(intake.received()) / static_cast<double>(size);
    return true;
  });
  // finish runs only when the reader delivered the whole body.
  auto digest = whole ? intake.finish() : std::nullopt;
  {
    std::lock_guard lock(mutex_);
    importing_ = false;
  }
  if (!digest) {
    // A reader that stops with no intake error, such as a client that disconnects, still gets a
    // reason.
    std::string why = intake.error().empty() ? "The file did not arrive whole. Please try again." : intake.error();
    return {400, {{"detail", why}}};
  }
  ModelOffer offer;
  // The key is the first 16 hex characters of the digest, so the same file always gets the same
  // key and the same path.
  offer.key = "file-" + digest->substr(0, 16);
  offer.name = model_name_from_file(file_name);
  offer.tagline = "A model file from this computer";
  offer.size_bytes = size;
  offer.sha256 = *digest;
  offer.from_file = true;
  // The same file brought in twice is one model; the copy already kept is as good as this one.
  if (!intake.keep(model_path(offer))) return {500, {{"detail", intake.error()}}};
  quiet_note("model file brought in: " + offer.key + " (" + std::to_string(size) + " bytes)");
  // Locks are taken in the same order as in select, select_mutex_ then mutex_, so the two cannot
  // deadlock.
  std::lock_guard one_at_a_time(select_mutex_);
  std::unique_lock lock(mutex_);
  return choose_locked(lock, offer);
}

void ModelSetup::restart_worker_locked(std::unique_lock<std::mutex>& lock, const ModelOffer& offer) {
  // The old worker reports progress under mutex_, so joining while holding the lock would
  // deadlock.
  if (worker_.joinable()) {
    cancel_ = true;
    lock.unlock();  // the worker takes the lock to report; let it finish
    worker_.join();
    lock.lock();
  }
  // cancel_ is cleared only after the old worker has ended, so that worker still sees the
  // cancellation.
  cancel_ = false;
  selected_ = offer;
  reason_ = "selected";
  ready_ = false;
  downloading_ = false;
  progress_ = 0.0;
  // The worker gets its own copy of the offer.
  worker_ = std::thread([this, offer] { prepare(offer); });
}

// Takes mutex_ itself, so callers must not hold it.
void ModelSetup::set_error(const std::string& what) {
  log_line("setup stopped: " + what);
  std::lock_guard lock(mutex_);
  reason_ = "error:" + what;
  downloading_ = false;
  ready_ = false;
}

void ModelSetup::prepare(ModelOffer offer) {
  const auto file = model_path(offer);
  auto part = file;
  part += ".part";
  std::error_code ec;

  // Only a file that matched the published checksum is ever renamed to its final name, but
  // it is checked again before each load: a file on disk can change behind our back.
  std::filesystem::path to_verify = file;
  // An imported file has no download address, so if it is missing it cannot be fetched again.
  if (offer.from_file && !std::filesystem::exists(file, ec)) {
    set_error("the model file from this computer is no longer in the model folder; choose it again");
    return;
  }
  // Downloads into the .part file; an interrupted transfer resumes from the bytes already there.
  if (!std::filesystem::exists(file, ec)) {
    {
      std::lock_guard lock(mutex_);
      downloading_ = true;
    }
    const double size = static_cast<double>(offer.size_bytes);
    Failure failure = download_resumable(offer.url, part, offer.size_bytes, config_.allow_loopback_http, cancel_,
                                         [&](std::uint64_t done) {
                                           std::lock_guard lock(mutex_);
                                           progress_ = static_cast<double>(done) / size;
                                         });
    // On cancellation the worker returns without touching the status, which the next worker or the
    // destructor now owns.
    if (stop_requested()) return;
    if (failure) {
      // An interrupted transfer keeps its bytes for the next attempt, unless they cannot be
      // right (more than published); the checksum below decides about the rest.
      if (failure->find("more than the published size") != std::string::npos) std::filesystem::remove(part, ec);
      set_error("download failed: " + *failure);
      return;
    }
    // A fresh download is verified under its .part name and renamed only once it matches.
    to_verify = part;
  }

  {
    std::lock_guard lock(mutex_);
    downloading_ = false;
    reason_ = "loading";
    progress_ = 0.0;
  }
  // The cheap size check comes before hashing the whole file.
  auto size = std::filesystem::file_size(to_verify, ec);
  if (ec || size != offer.size_bytes) {
    std::filesystem::remove(to_verify, ec);
    set_error("the model file does not have the published size; it was deleted");
    return;
  }
  auto digest = sha256_file(to_verify, cancel_, [&](std::uint64_t done) {
    std::lock_guard lock(mutex_);
    // Hashing fills the first half of progress, so half the bytes hashed reads as 0.25; loading
    // fills the second half.
    progress_ = 0.5 * static_cast<double>(done) / static_cast<double>(offer.size_bytes);
  });
  if (stop_requested()) return;
  if (!digest || *digest != offer.sha256) {
    std::filesystem::remove(to_verify, ec);
    set_error(digest ? "the model file does not match its published checksum; it was deleted"
                     : "the model file could not be read");
    return;
  }
  // Only a downloaded file needs renaming; a file already in place is verified where it lies.
  if (to_verify != file) {
    std::filesystem::rename(part, file, ec);
    if (ec) {
      set_error("could not keep the model file: " + ec.message());
      return;
    }
  }

  std::string error;
  // Load progress p maps to 0.5 + 0.5p. Returning false abandons the load once a stop is
  // requested.
  bool ok = engine_.load(file, [&](float p) {
    {
      std::lock_guard lock(mutex_);
      progress_ = 0.5 + 0.5 * static_cast<double>(p);
    }
    return !stop_requested();
  }, error);
  // A stop that arrives during the load leaves the status to whoever requested it.
  if (stop_requested()) return;
  if (!ok) {
    set_error(error);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    reason_ = "ready";
    ready_ = true;
    progress_ = 1.0;
  }
  log_line("model loaded: " + offer.key);
}

}  // namespace nuvo::llm
