// The models we offer, as published in the catalogue file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace nuvo::llm {

struct ModelOffer {
  std::string key;      // also names the file in the model directory: key + ".gguf"
  std::string name;
  std::string tagline;
  std::uint64_t size_bytes = 0;
  std::optional<double> min_ram_gb;
  std::string url;      // where the file is downloaded from
  std::string sha256;   // lowercase hex of the whole file
  bool from_file = false;  // brought in from this computer: no address, never downloaded
};

struct Catalogue {
  std::vector<ModelOffer> models;  // valid offers, in published order
  std::vector<std::string> skipped;  // why each invalid offer was left out
};

// {"models": [{"key", "name", "tagline", "size_bytes", "min_ram_gb"?, "url", "sha256"}]}
std::variant<Catalogue, std::string> parse_catalogue(std::string_view text, bool allow_loopback_http);

// One offer read back from what offer_to_json(offer, true) wrote.
std::optional<ModelOffer> offer_from_json(const nlohmann::json& value, bool allow_loopback_http, std::string* why = nullptr);

// with_source adds the url and checksum (for our own files); the status view leaves them out.
nlohmann::json offer_to_json(const ModelOffer& offer, bool with_source);

}  // namespace nuvo::llm
