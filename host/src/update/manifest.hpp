// The update manifest at the configured endpoint, and the offer a check makes of it.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/semver.hpp"
#include "update/result.hpp"

namespace nuvo::update {

struct PlatformEntry {
  std::string url;
  std::string signature;  // the minisign signature file's text
};

struct Manifest {
  std::string version_text;  // as written, a leading "v" included
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  nlohmann::json raw;  // the whole object, handed to the client as is
};

// A JSON object with a semantic "version"; optional "notes" and "pub_date" must be text.
// Anything else fails with the invalid-manifest message.
Result<Manifest> parse_manifest(std::string_view body);

// The entry for this build: the first of `keys` present in "platforms", or the top-level
// "url" and "signature" when the manifest has no "platforms".
Result<PlatformEntry> select_platform(const Manifest& manifest, std::span<const std::string> keys);

struct Offer {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  nlohmann::json raw;
  PlatformEntry entry;
};

// Not newer than `current` (or, with downgrades allowed, the same): no offer.
bool is_offered(const SemVer& offered, const SemVer& current, bool allow_downgrades);

// The whole decision over one fetched body: an offer, nothing, or the failure text.
Result<std::optional<Offer>> evaluate_manifest(std::string_view body, std::string_view current_version,
                                               std::span<const std::string> keys, bool allow_downgrades);

// What the client receives: "rid" (the handle), "currentVersion", "version", "date" and
// "body" (null when absent) and "rawJson".
nlohmann::json offer_json(const Offer& offer, std::uint32_t handle);

}  // namespace nuvo::update
