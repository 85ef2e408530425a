// Replacing the installed application directory with the contents of a verified archive.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "update/config.hpp"
#include "update/result.hpp"

namespace nuvo::update {

struct InstallTarget {
  std::filesystem::path app_dir;  // the directory the running program was started from
  std::string program;            // its file name inside that directory
};

// Unpacks beside the application directory (same filesystem), checks the new tree holds
// the program, flushes it to disk and exchanges the two directories in one rename, so the
// directory's path names a complete program at every moment. The old tree is removed
// afterwards; failing to remove it does not fail the install.
Status install_archive(std::string_view archive, const InstallTarget& target, const Limits& limits);

}  // namespace nuvo::update
