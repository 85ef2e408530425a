#include "update/install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "update/archive.hpp"
#include "update/messages.hpp"
#include "util/log.hpp"

namespace nuvo::update {
namespace fs = std::filesystem;
namespace {

Failure move_failed(std::string_view why) {
  log::error("update: " + std::string(msg::kMoveFailed) + ": " + std::string(why));
  return fail(std::string(msg::kMoveFailed));
}

std::string errno_text() { return std::strerror(errno); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool sync_path(const fs::path& p, bool directory) {
  Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0)));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// Renames only order metadata; without this a power cut right after the exchange could
// leave the new directory's files empty.
bool sync_tree(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    fs::file_status st = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_regular_file(st) && !sync_path(it->path(), false)) return false;
    if (fs::is_directory(st) && !sync_path(it->path(), true)) return false;
  }
  return !ec && sync_path(root, true);
}

// A temporary sibling of the application directory; empty when it cannot be made.
fs::path make_sibling(const fs::path& app_dir, std::string_view role) {
  // Appended piece by piece: GCC 12 misreads `"." + std::string&&` as an overlapping copy
  // (-Wrestrict) once inlined.
  std::string name = ".";
  name += app_dir.filename().string();
  name += '.';
  name += role;
  name += "-XXXXXX";
  std::string pattern = (app_dir.parent_path() / name).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  return fs::path(buf.data());
}

void remove_tree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) log::error("update: could not remove " + p.string() + ": " + ec.message());
}

bool holds_program(const fs::path& dir, const std::string& program) {
  struct stat st {};
  return !program.empty() && ::lstat((dir / program).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & S_IXUSR);
}

// Where filesystems cannot exchange, two renames: the path is briefly missing, never
// half-written, and the old tree goes back if the new one cannot be moved in.
Result<fs::path> swap_by_two_renames(const fs::path& fresh, const fs::path& app_dir) {
  fs::path aside = make_sibling(app_dir, "previous");
  if (aside.empty() || ::rmdir(aside.c_str()) != 0) return move_failed(errno_text());
  if (::rename(app_dir.c_str(), aside.c_str()) != 0) return move_failed(errno_text());
  if (::rename(fresh.c_str(), app_dir.c_str()) != 0) {
    std::string why = errno_text();
    ::rename(aside.c_str(), app_dir.c_str());
    return move_failed(why);
  }
  return aside;
}

}  // namespace

Status install_archive(std::string_view archive, const InstallTarget& target, const Limits& limits) {
  // Refuse a bad archive before making so much as a temporary directory.
  if (auto checked = check_archive(archive, limits); !checked) return checked;

  std::error_code ec;
  fs::path app_dir = fs::absolute(target.app_dir, ec).lexically_normal();
  if (!app_dir.has_filename()) app_dir = app_dir.parent_path();
  struct stat app_st {};
  if (ec || ::lstat(app_dir.c_str(), &app_st) != 0 || !S_ISDIR(app_st.st_mode))
    return move_failed("the application directory is missing");

  fs::path fresh = make_sibling(app_dir, "update");
  if (fresh.empty()) return move_failed(errno_text());

  if (auto unpacked = unpack_archive(archive, fresh, limits); !unpacked) {
    remove_tree(fresh);
    return unpacked;
  }
  if (!holds_program(fresh, target.program)) {
    remove_tree(fresh);
    return fail(std::string(msg::kArchiveNoProgram));
  }
  // mkdtemp made it private; the installed directory keeps the access it had.
  if (::chmod(fresh.c_str(), app_st.st_mode & 07777) != 0 || !sync_tree(fresh)) {
    std::string why = errno_text();
    remove_tree(fresh);
    return move_failed(why);
  }

  fs::path old = fresh;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, app_dir.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      std::string why = errno_text();
      remove_tree(fresh);
      return move_failed(why);
    }
    auto swapped = swap_by_two_renames(fresh, app_dir);
    if (!swapped) {
      remove_tree(fresh);
      return Failure{swapped.error()};
    }
    old = *swapped;
  }
  sync_path(app_dir.parent_path(), true);
  remove_tree(old);
  return ok();
}

}  // namespace nuvo::update
