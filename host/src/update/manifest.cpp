/*
 * Reads an update manifest and decides whether it offers a wanted version for this platform.
 * parse_manifest checks the version, notes, date and the shape of platforms, and keeps the whole
 * document in raw. select_platform later searches raw for the first matching key.
 * evaluate_manifest chains the two with the version comparison and returns no offer when the
 * version is not wanted.
 */
#include "update/manifest.hpp"

#include "update/messages.hpp"

namespace nuvo::update {
namespace {

using nlohmann::json;

Failure invalid() { return fail(std::string(msg::kInvalidManifest)); }

// Absent and null read as "not set"; any other non-text value makes the manifest invalid.
bool optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

Result<PlatformEntry> entry_of(const json& object) {
  std::optional<std::string> url, signature;
  if (!object.is_object() || !optional_text(object, "url", url) || !optional_text(object, "signature", signature))
    return invalid();
  // When both are missing, the url message is the one reported.
  if (!url) return fail(std::string(msg::kUrlNotSet));
  if (!signature) return fail(std::string(msg::kSignatureNotSet));
  return PlatformEntry{*url, *signature};
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view body) {
  // Without exceptions, malformed JSON parses to a discarded value, which is not an object, so it
  // fails as invalid.
  json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return invalid();
  Manifest m;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return invalid();
  m.version_text = version->get<std::string>();
  auto parsed = parse_semver(m.version_text);
  if (!parsed) return invalid();
  m.version = *parsed;
  if (!optional_text(doc, "notes", m.notes) || !optional_text(doc, "pub_date", m.pub_date)) return invalid();
  if (doc.contains("platforms") && !doc["platforms"].is_object()) return invalid();
  m.raw = std::move(doc);
  return m;
}

Result<PlatformEntry> select_platform(const Manifest& manifest, std::span<const std::string> keys) {
  auto platforms = manifest.raw.find("platforms");
  // Without a platforms object, the top level itself must carry url and signature, and it serves
  // every platform.
  if (platforms == manifest.raw.end()) return entry_of(manifest.raw);
  for (const std::string& key : keys) {
    auto it = platforms->find(key);
    if (it != platforms->end()) return entry_of(*it);
  }
  // A single key gets a not-found message naming it; several keys are joined, as in
  // "linux-x86_64-dir, linux-x86_64".
  if (keys.size() == 1) return fail(msg::platform_not_found(keys[0]));
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return fail(msg::no_fallback_platform(joined));
}

bool is_offered(const SemVer& offered, const SemVer& current, bool allow_downgrades) {
  auto order = compare(offered, current);
  // With downgrades allowed, any different version is offered, such as 1.2.0 when 1.3.0 runs;
  // otherwise only a strictly higher one is. An equal version never is.
  return allow_downgrades ? order != 0 : order > 0;
}

Result<std::optional<Offer>> evaluate_manifest(std::string_view body, std::string_view current_version,
                                               std::span<const std::string> keys, bool allow_downgrades) {
  auto manifest = parse_manifest(body);
  if (!manifest) return Failure{manifest.error()};
  auto current = parse_semver(current_version);
  if (!current) return fail("This program's own version is not a semantic version.");
  // The version is judged before the platform is looked up, so an unwanted version yields no offer
  // even when no platform key matches.
  if (!is_offered(manifest->version, *current, allow_downgrades)) return std::optional<Offer>{};
  auto entry = select_platform(*manifest, keys);
  if (!entry) return Failure{entry.error()};
  // The offer names the version without a leading "v", as the program names its own.
  return std::optional<Offer>{Offer{std::string(current_version), manifest->version.to_string(), manifest->pub_date,
                                    manifest->notes, manifest->raw, std::move(*entry)}};
}

nlohmann::json offer_json(const Offer& offer, std::uint32_t handle) {
  json out = {{"rid", handle},
              {"currentVersion", offer.current_version},
              {"version", offer.version},
              {"date", offer.date ? json(*offer.date) : json(nullptr)},
              {"body", offer.body ? json(*offer.body) : json(nullptr)},
              {"rawJson", offer.raw}};
  return out;
}

}  // namespace nuvo::update
