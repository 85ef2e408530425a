// The update archive: a gzip tar of the application directory's contents. Every entry is
// checked before anything is written, so a hostile archive leaves no file behind.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/config.hpp"
#include "update/result.hpp"

namespace nuvo::update {

// The entry's path relative to the unpack directory ("" for the directory itself), or
// nothing when it is absolute or climbs out with "..".
std::optional<std::string> normalize_entry_path(std::string_view path);

// Whether a symbolic link at `entry` (already normalized) pointing at `target` resolves
// inside the unpack directory. Absolute targets never do.
bool link_stays_inside(std::string_view entry, std::string_view target);

// Reads the whole archive and applies the path, link, type and size rules.
Status check_archive(std::string_view bytes, const Limits& limits);

// check_archive, then writes the entries under `into` (an existing, empty directory).
// Permissions are kept without set-id bits and with the owner able to read and write;
// owners are not restored.
Status unpack_archive(std::string_view bytes, const std::filesystem::path& into, const Limits& limits);

}  // namespace nuvo::update
