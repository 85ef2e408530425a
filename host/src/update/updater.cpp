/*
 * Runs the update channel on top of the fetch, manifest, minisign and install code. check fetches
 * and evaluates the manifest and keeps the offer in a handle table. download and
 * download_and_install fetch the archive and verify it, and install passes verified bytes to
 * install_archive. The table maps each handle to either an offer or to downloaded bytes tied to
 * their offer, and table_guard_ guards it. install_guard_ allows one install at a time. Entries
 * are shared_ptrs copied out under the lock, so close can run during a download or an install
 * without freeing data still in use.
 */
#include "update/updater.hpp"

#include "update/fetch.hpp"
#include "update/messages.hpp"
#include "update/minisign.hpp"

namespace nuvo::update {

using nlohmann::json;

Result<json> Updater::check(const CheckOptions& options) {
  // Nothing is fetched: the files of a packaged install are not the program's to replace.
  if (config_.package_managed) return fail(std::string(msg::kPackageManaged));
  if (!is_https(config_.endpoint)) return fail(std::string(msg::kInsecureEndpoint));
  // The key is parsed only so that a missing or bad key fails before the network is touched; the
  // parsed value is thrown away.
  if (auto key = parse_public_key(config_.public_key); !key) return Failure{key.error()};

  HttpRequest request{config_.endpoint,
                      options.headers,
                      options.timeout,
                      config_.limits.manifest_bytes,
                      std::string(msg::kInvalidManifest),
                      config_.ca_file,
                      config_.user_agent};
  request.headers.emplace_back("Accept", "application/json");
  auto response = http_get(request);
  if (!response) return Failure{response.error()};
  if (response->status < 200 || response->status >= 300) return fail(std::string(msg::kBadStatus));

  auto evaluated =
      evaluate_manifest(response->body, config_.current_version, config_.platform_keys, config_.allow_downgrades);
  if (!evaluated) return Failure{evaluated.error()};
  // When no newer release exists the client gets JSON null and nothing is stored in the table.
  if (!*evaluated) return json(nullptr);
  auto kept = std::make_shared<const Offer>(std::move(**evaluated));
  // Handles count up from 1, and every check makes a new handle, even for an offer that was seen
  // before.
  Handle handle = keep(kept);
  return offer_json(*kept, handle);
}

Result<std::shared_ptr<const std::string>> Updater::fetch_verified(const Offer& offer, const EventSink& events) {
  if (!is_https(offer.entry.url)) return fail(std::string(msg::kInsecureDownload));
  auto key = parse_public_key(config_.public_key);
  if (!key) return Failure{key.error()};
  // A signature that cannot be read fails before a byte is downloaded.
  auto signature = parse_signature(offer.entry.signature);
  if (!signature) return Failure{signature.error()};
  // Whoever controls the manifest could offer an older, validly signed archive as newer;
  // the version signed with the archive settles it, before a byte is downloaded.
  if (auto comment = verify_trusted_comment(*key, *signature); !comment) return Failure{comment.error()};
  if (auto bound = check_signed_version(signature->trusted_comment, offer.version, config_.current_version,
                                        config_.allow_downgrades);
      !bound)
    return Failure{bound.error()};

  HttpProgress progress;
  if (events) {
    // These lambdas capture `events` by reference; they are stored in `progress`, a local that is
    // passed to the http_get call below.
    progress.started = [&](std::optional<std::uint64_t> length) {
      json data = json::object();
      if (length) data["contentLength"] = *length;
      events({{"event", "Started"}, {"data", data}});
    };
    progress.progress = [&](std::size_t n) { events({{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
    progress.finished = [&] { events({{"event", "Finished"}}); };
  }
  HttpRequest request{offer.entry.url,
                      {},
                      std::chrono::milliseconds(0),
                      config_.limits.archive_bytes,
                      std::string(msg::kDownloadTooLarge),
                      config_.ca_file,
                      config_.user_agent};
  request.headers.emplace_back("Accept", "application/octet-stream, */*");
  auto response = http_get(request, progress);
  if (!response) return Failure{response.error()};
  if (response->status < 200 || response->status >= 300) return fail(std::string(msg::kDownloadStatus));

  // The bytes are checked against the file signature only once the whole body has arrived; on
  // failure nothing is stored or installed.
  if (auto verified = verify(*key, *signature, response->body); !verified) return Failure{verified.error()};
  return std::make_shared<const std::string>(std::move(response->body));
}

Result<Handle> Updater::download(Handle offer_handle, const EventSink& events) {
  auto found = offer(offer_handle);
  if (!found) return fail(std::string(msg::kUnknownHandle));
  auto bytes = fetch_verified(*found, events);
  if (!bytes) return Failure{bytes.error()};
  // The bytes entry records the handle of its offer, so install can refuse bytes paired with a
  // different offer.
  return keep(Bytes{offer_handle, std::move(*bytes)});
}

Status Updater::install(Handle offer_handle, Handle bytes_handle) {
  std::shared_ptr<const std::string> data;
  {
    std::lock_guard lock(table_guard_);
    auto it = table_.find(bytes_handle);
    const Bytes* bytes = it == table_.end() ? nullptr : std::get_if<Bytes>(&it->second);
    // If the offer is closed after its download, its bytes can no longer be installed, although
    // their entry stays until it is closed too.
    if (!bytes || bytes->offer != offer_handle || !table_.count(offer_handle))
      return fail(std::string(msg::kUnknownHandle));
    // Copying the shared_ptr keeps the bytes alive after the lock is released, even if close
    // erases the entry while the install runs.
    data = bytes->data;
  }
  // The install runs outside table_guard_, so handle operations are not blocked while it works.
  return install_bytes(*data);
}

Status Updater::download_and_install(Handle offer_handle, const EventSink& events) {
  auto found = offer(offer_handle);
  if (!found) return fail(std::string(msg::kUnknownHandle));
  auto bytes = fetch_verified(*found, events);
  if (!bytes) return Failure{bytes.error()};
  return install_bytes(**bytes);
}

Status Updater::install_bytes(std::string_view bytes) {
  // The package-managed check is repeated here so that no install path writes files in a
  // package-managed install.
  if (config_.package_managed) return fail(std::string(msg::kPackageManaged));
  // With try_to_lock, a second concurrent install fails with kInstallRunning instead of waiting
  // for the first to finish.
  std::unique_lock lock(install_guard_, std::try_to_lock);
  if (!lock) return fail(std::string(msg::kInstallRunning));
  return install_archive(bytes, target_, config_.limits);
}

bool Updater::close(Handle handle) {
  std::lock_guard lock(table_guard_);
  return table_.erase(handle) > 0;
}

Handle Updater::keep(Entry entry) {
  std::lock_guard lock(table_guard_);
  Handle h = next_++;
  table_.emplace(h, std::move(entry));
  return h;
}

std::shared_ptr<const Offer> Updater::offer(Handle handle) {
  std::lock_guard lock(table_guard_);
  auto it = table_.find(handle);
  if (it == table_.end()) return nullptr;
  auto* kept = std::get_if<std::shared_ptr<const Offer>>(&it->second);
  // A handle that holds bytes rather than an offer also gives nullptr, and callers report that as
  // an unknown handle.
  return kept ? *kept : nullptr;
}

}  // namespace nuvo::update
