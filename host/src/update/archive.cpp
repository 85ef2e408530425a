/*
 * Checks and extracts gzip-compressed tar archives held in memory, using libarchive. check_archive
 * passes every header through a fresh EntryRules and reads past each entry's data, so unsafe
 * paths, links, special files, oversize content and damaged streams are found before anything
 * reaches disk. unpack_archive runs that check, then reads the archive again with a new
 * EntryRules, because the rules depend on the entries seen before. It writes each entry under the
 * canonical target directory with rewritten absolute paths and owner access bits added.
 */
#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <vector>

#include "update/messages.hpp"
#include "util/owned.hpp"

namespace nuvo::update {
namespace {

using Reader = Owned<archive, archive_read_free>;
using Writer = Owned<archive, archive_write_free>;

// Empty and "." parts are dropped and ".." is kept: "./a//b/" gives "a" and "b".
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

Reader open_reader(std::string_view bytes) {
  Reader r(archive_read_new());
  if (!r) return r;
  archive_read_support_filter_gzip(r.get());
  archive_read_support_format_tar(r.get());
  // A reader that cannot open is reset, and callers test for that with !r.
  if (archive_read_open_memory(r.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) r.reset();
  return r;
}

const char* text_or_empty(const char* s) { return s ? s : ""; }

// One entry as the rules see it.
struct Checked {
  std::string path;                     // normalized
  std::optional<std::string> hardlink;  // normalized target
};

// The rules that need the entries seen so far: links inside, nothing written through a
// link, and hard links only to files already in the archive.
class EntryRules {
 public:
  explicit EntryRules(const Limits& limits) : limits_(limits) {}

  Result<Checked> admit(archive_entry* e) {
    std::string raw = text_or_empty(archive_entry_pathname(e));
    auto path = normalize_entry_path(raw);
    if (!path) return fail(msg::unsafe_entry(raw));
    // Every entry that normalizes, directories included, counts toward the limit.
    if (++entries_ > limits_.archive_entries) return fail(std::string(msg::kArchiveTooLarge));

    // Each leading part that ends at a slash is tested: "a/b/c" checks "a" and "a/b", so nothing
    // lands beneath an earlier symlink.
    for (std::size_t slash = path->find('/'); slash != std::string::npos; slash = path->find('/', slash + 1))
      if (symlinks_.count(path->substr(0, slash))) return fail(msg::unsafe_entry(raw));

    Checked out{*path, std::nullopt};
    mode_t type = archive_entry_filetype(e);
    if (const char* target = archive_entry_hardlink(e)) {
      auto t = normalize_entry_path(target);
      // The target must be a file or hard link already admitted, and an empty path (the archive
      // root) cannot be a link.
      if (!t || t->empty() || !files_.count(*t) || path->empty()) return fail(msg::unsafe_entry(raw));
      out.hardlink = *t;
      files_.insert(*path);
      symlinks_.erase(*path);
    } else if (type == AE_IFLNK) {
      if (path->empty() || !link_stays_inside(*path, text_or_empty(archive_entry_symlink(e))))
        return fail(msg::unsafe_entry(raw));
      symlinks_.insert(*path);
      files_.erase(*path);
    } else if (type == AE_IFREG) {
      if (path->empty()) return fail(msg::unsafe_entry(raw));
      la_int64_t size = archive_entry_size(e);
      // Subtracting from the limit avoids overflow, since total_ never exceeds it: with a limit of
      // 100 and 90 used, a size of 11 fails.
      if (size < 0 || static_cast<std::uint64_t>(size) > limits_.unpacked_bytes - total_)
        return fail(std::string(msg::kArchiveTooLarge));
      total_ += static_cast<std::uint64_t>(size);
      files_.insert(*path);
      symlinks_.erase(*path);
    } else if (type != AE_IFDIR) {
      return fail(msg::unsafe_entry(raw));  // devices, fifos, sockets have no place in an app
    }
    return out;
  }

 private:
  const Limits& limits_;
  std::uint64_t entries_ = 0, total_ = 0;
  // Normalized paths admitted so far; a later entry at the same path moves it from one set to the
  // other.
  std::set<std::string, std::less<>> symlinks_, files_;
};

std::string reader_error(archive* a) {
  const char* s = archive_error_string(a);
  return s ? s : "unknown error";
}

}  // namespace

std::optional<std::string> normalize_entry_path(std::string_view path) {
  // Absolute paths and any ".." part are refused; "./app//bin/x" becomes "app/bin/x", and "./"
  // becomes "" for the root.
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::string out;
  for (std::string_view part : segments(path)) {
    if (part == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

bool link_stays_inside(std::string_view entry, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string_view> at = segments(entry);
  // For entry "a/b/l" and target "../c" the walk goes a,b then a then a,c and stays inside; from
  // "a/l", "../.." climbs above the start and fails.
  if (!at.empty()) at.pop_back();  // a link resolves from the directory holding it
  for (std::string_view part : segments(target)) {
    if (part != "..") {
      at.push_back(part);
    } else if (at.empty()) {
      return false;
    } else {
      at.pop_back();
    }
  }
  return true;
}

Status check_archive(std::string_view bytes, const Limits& limits) {
  Reader r = open_reader(bytes);
  if (!r) return fail(std::string(msg::kArchiveUnreadable));
  EntryRules rules(limits);
  archive_entry* e = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    auto checked = rules.admit(e);
    if (!checked) return Failure{checked.error()};
    // Reading through the data (not skipping it) finds a damaged or cut-off stream now,
    // before anything is written.
    if (archive_read_data_skip(r.get()) != ARCHIVE_OK) return fail(std::string(msg::kArchiveUnreadable));
  }
  // Any stop other than the end of the archive, such as a fatal read error, rejects the whole
  // archive.
  if (rc != ARCHIVE_EOF) return fail(std::string(msg::kArchiveUnreadable));
  return ok();
}

Status unpack_archive(std::string_view bytes, const std::filesystem::path& into, const Limits& limits) {
  // Nothing is written unless the whole archive passed.
  if (auto checked = check_archive(bytes, limits); !checked) return checked;

  std::error_code ec;
  // No link anywhere in the prefix, so the writer's own link checks see only our entries.
  std::filesystem::path root = std::filesystem::canonical(into, ec);
  // canonical fails when the target does not exist, so it must be created before unpacking.
  if (ec) return fail(msg::unpack_failed(ec.message()));

  Reader r = open_reader(bytes);
  Writer w(archive_write_disk_new());
  if (!r || !w) return fail(std::string(msg::kArchiveUnreadable));
  archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                              ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

  EntryRules rules(limits);
  archive_entry* e = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    auto checked = rules.admit(e);
    if (!checked) return Failure{checked.error()};
    if (checked->path.empty()) continue;  // the directory itself: it exists already

    // Each name becomes an absolute path under root, and hard link targets are rewritten the same
    // way.
    archive_entry_set_pathname(e, (root / checked->path).c_str());
    if (checked->hardlink) archive_entry_set_hardlink(e, (root / *checked->hardlink).c_str());
    mode_t perm = archive_entry_perm(e) & 0777;
    // Only the 0777 bits are kept, which drops setuid, setgid and sticky, and the owner always
    // gets rwx on directories and rw on other entries: 04755 becomes 0755, a 0444 file 0644, a
    // 0500 directory 0700.
    archive_entry_set_perm(e, perm | (archive_entry_filetype(e) == AE_IFDIR ? 0700 : 0600));

    // Results below ARCHIVE_WARN are failures; warnings let extraction go on.
    if (archive_write_header(w.get(), e) < ARCHIVE_WARN) return fail(msg::unpack_failed(reader_error(w.get())));
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int data;
    while ((data = archive_read_data_block(r.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(w.get(), block, size, offset) < ARCHIVE_WARN)
        return fail(msg::unpack_failed(reader_error(w.get())));
    }
    if (data != ARCHIVE_EOF) return fail(msg::unpack_failed(reader_error(r.get())));
    if (archive_write_finish_entry(w.get()) < ARCHIVE_WARN) return fail(msg::unpack_failed(reader_error(w.get())));
  }
  if (rc != ARCHIVE_EOF) return fail(msg::unpack_failed(reader_error(r.get())));
  // Closing the writer is checked as well, and a failure there fails the unpack.
  if (archive_write_close(w.get()) != ARCHIVE_OK) return fail(msg::unpack_failed(reader_error(w.get())));
  return ok();
}

}  // namespace nuvo::update
