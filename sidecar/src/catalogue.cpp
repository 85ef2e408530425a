/*
 * Turns the published catalogue JSON into checked ModelOffer records and writes offers back out.
 * parse_catalogue parses the whole document once and passes each entry of "models" to
 * offer_from_json. Each entry then lands either among the accepted offers or among the skip
 * reasons, so one bad entry never rejects the rest. offer_from_json also reads single offers
 * stored with offer_to_json(offer, true), which is why it accepts "source": "file" entries that
 * parse_catalogue then refuses.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <cctype>

#include "options.hpp"

namespace nuvo::llm {
namespace {

// Accepts 1 to 64 lowercase letters, digits, '-', '_' and '.', starting with a letter or digit. An
// uppercase first letter passes isalnum but still fails the per-character check, so "Qwen" is
// rejected while "qwen-2.5" passes.
bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 64 || !std::isalnum(static_cast<unsigned char>(key[0]))) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

// Lowercases first so uppercase hex is accepted, then returns empty unless exactly 64 hex digits
// remain; the empty result is the caller's failure signal.
std::string lower_hex(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  bool hex = text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  return hex ? text : std::string();
}

}  // namespace

std::optional<ModelOffer> offer_from_json(const nlohmann::json& value, bool allow_loopback_http, std::string* why) {
  // Every rejection goes through here, filling why only when the caller asked for it.
  auto fail = [&](std::string reason) -> std::optional<ModelOffer> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (!value.is_object()) return fail("an offer is not an object");
  // A missing field or one of another JSON type reads as an empty string, so the checks below
  // treat both alike.
  auto text = [&](const char* field) {
    auto it = value.find(field);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  ModelOffer offer;
  offer.key = text("key");
  if (!valid_key(offer.key)) return fail("bad key '" + offer.key + "'");
  offer.name = text("name");
  offer.tagline = text("tagline");
  if (offer.name.empty()) return fail(offer.key + ": no name");
  auto size = value.find("size_bytes");
  // is_number_unsigned rejects negatives, fractions and strings such as "4000"; zero is refused as
  // well.
  if (size == value.end() || !size->is_number_unsigned() || size->get<std::uint64_t>() == 0)
    return fail(offer.key + ": size_bytes must be a positive integer");
  offer.size_bytes = size->get<std::uint64_t>();
  auto ram = value.find("min_ram_gb");
  // A null min_ram_gb is treated as absent and leaves the optional empty.
  if (ram != value.end() && !ram->is_null()) {
    if (!ram->is_number() || ram->get<double>() < 0) return fail(offer.key + ": min_ram_gb must be a number");
    offer.min_ram_gb = ram->get<double>();
  }
  offer.from_file = text("source") == "file";
  if (offer.from_file) {
    // A file the user brought in has no address to fetch it again from.
    if (!offer.key.starts_with("file-")) return fail(offer.key + ": a model from a file has a file- key");
  } else {
    offer.url = text("url");
    if (!url_allowed(offer.url, allow_loopback_http)) return fail(offer.key + ": the download address must be https://");
  }
  offer.sha256 = lower_hex(text("sha256"));
  if (offer.sha256.empty()) return fail(offer.key + ": sha256 must be 64 hex digits");
  return offer;
}

std::variant<Catalogue, std::string> parse_catalogue(std::string_view text, bool allow_loopback_http) {
  // Parsing without exceptions: malformed text yields a discarded value instead of throwing.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::string("the catalogue is not a JSON object");
  auto models = doc.find("models");
  if (models == doc.end() || !models->is_array()) return std::string("the catalogue has no models list");
  Catalogue catalogue;
  for (const auto& entry : *models) {
    std::string why;
    auto offer = offer_from_json(entry, allow_loopback_http, &why);
    // Only offers already accepted are compared, so the first entry with a key wins and later ones
    // are skipped.
    bool duplicate = offer && std::any_of(catalogue.models.begin(), catalogue.models.end(),
                                          [&](const ModelOffer& o) { return o.key == offer->key; });
    if (duplicate) why = offer->key + ": listed twice";
    bool local = offer && offer->from_file;
    // When an entry is both a duplicate and a file offer, this later assignment decides the
    // recorded reason.
    if (local) why = offer->key + ": a catalogue offers downloads, not files on this computer";
    if (offer && !duplicate && !local) catalogue.models.push_back(std::move(*offer));
    else catalogue.skipped.push_back(why);
  }
  return catalogue;
}

// min_ram_gb and "source" are written only when set, matching offer_from_json, which reads their
// absence as no requirement and a download.
nlohmann::json offer_to_json(const ModelOffer& offer, bool with_source) {
  nlohmann::json j = {{"key", offer.key}, {"name", offer.name}, {"tagline", offer.tagline}, {"size_bytes", offer.size_bytes}};
  if (offer.min_ram_gb) j["min_ram_gb"] = *offer.min_ram_gb;
  if (offer.from_file) j["source"] = "file";
  if (with_source) {
    // File offers carry no url, and offer_from_json does not look for one when "source" is "file".
    if (!offer.from_file) j["url"] = offer.url;
    j["sha256"] = offer.sha256;
  }
  return j;
}

}  // namespace nuvo::llm
