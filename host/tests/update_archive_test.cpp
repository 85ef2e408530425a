/*
 * Tests the update code's archive handling using gzip-compressed tar archives that tar_gz builds
 * in memory from E entries. Path normalization and the link check are tested directly;
 * check_archive and unpack_archive must refuse unsafe, damaged or oversized archives without
 * writing anything; install_archive must swap an Installed directory for the new release as a
 * whole. snapshot() reduces a tree to strings of mode and content, and comparing snapshots is how
 * every install test decides what changed, including when the installing process is killed part
 * way.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "update/archive.hpp"
#include "update/install.hpp"
#include "update/messages.hpp"

namespace {

namespace fs = std::filesystem;
using namespace nuvo::update;

// One tar entry to write: a file with content, a directory, a symlink, a hard link, or a
// special file.
struct E {
  enum Kind { File, Dir, Symlink, Hardlink, Fifo, CharDevice } kind;
  std::string path;
  std::string data = {};  // content, or the link target
  int mode = 0644;
};

// Returns the compressed archive: libarchive writes into a 1 MiB buffer and reports the length in
// used, which the final resize keeps.
std::string tar_gz(const std::vector<E>& entries) {
  std::string out(1 << 20, '\0');
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const E& e : entries) {
    archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.path.c_str());
    archive_entry_set_perm(ae, e.mode);
    switch (e.kind) {
      case E::File:
        archive_entry_set_filetype(ae, AE_IFREG);
        archive_entry_set_size(ae, static_cast<la_int64_t>(e.data.size()));
        break;
      case E::Dir: archive_entry_set_filetype(ae, AE_IFDIR); break;
      case E::Symlink:
        archive_entry_set_filetype(ae, AE_IFLNK);
        archive_entry_set_symlink(ae, e.data.c_str());
        break;
      // A hard link is written as a regular-file header naming its target, with no data of its
      // own.
      case E::Hardlink:
        archive_entry_set_filetype(ae, AE_IFREG);
        archive_entry_set_hardlink(ae, e.data.c_str());
        break;
      case E::Fifo: archive_entry_set_filetype(ae, AE_IFIFO); break;
      case E::CharDevice:
        archive_entry_set_filetype(ae, AE_IFCHR);
        // A device entry needs a device number; only the entry type matters to these tests.
        archive_entry_set_rdev(ae, makedev(1, 3));
        break;
    }
    archive_write_header(a, ae);
    if (e.kind == E::File) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(ae);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nuvo-update-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    // mkdtemp creates the folder as 0700; opening it to 0755 lets the child in
    // in_unprivileged_child reach paths inside it.
    fs::permissions(path, fs::perms(0755));
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Every path under `root` with its kind, mode and content or link target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  // The iterator does not follow directory symlinks and lstat describes a link itself, so a link
  // is recorded once, as a link, wherever it points.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    // The numeric st_mode holds both type and permission bits, so a change of either kind or mode
    // alters the string.
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      // Short enough to read in a failure message.
      std::string data = s.str();
      // Above 64 bytes the content is replaced by "sha256:" and its hex digest, so equal strings
      // still mean equal content.
      if (data.size() > 64) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        char hex[sizeof digest * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        data = std::string("sha256:") + hex;
      }
      what += data;
    } else if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(it->path()).string();
    }
    // Keys are paths relative to root, so trees under different folders compare equal.
    out[it->path().lexically_relative(root).string()] = what;
  }
  return out;
}

TEST(UpdateArchive, NormalizesEntryPaths) {
  // A null expected value means the path must be refused; "./" and "." normalize to the empty
  // path, the archive's root, while "..hidden" is an ordinary name, not a parent step.
  const std::pair<const char*, const char*> cases[] = {
      {"nuvo_desktop", "nuvo_desktop"},
      {"./nuvo_desktop", "nuvo_desktop"},
      {"./", ""},
      {".", ""},
      {"a//b/./c", "a/b/c"},
      {"lib/", "lib"},
      {"..", nullptr},
      {"../x", nullptr},
      {"a/../b", nullptr},
      {"a/b/..", nullptr},
      {"/etc/passwd", nullptr},
      {"//x", nullptr},
      {"", nullptr},
      {"..hidden", "..hidden"},
  };
  for (auto [in, out] : cases) {
    auto got = normalize_entry_path(in);
    // value_or puts "<refused>" in the failure message when a path that should pass is refused.
    if (!out) EXPECT_FALSE(got) << in;
    else EXPECT_EQ(got.value_or("<refused>"), out) << in;
  }
}

TEST(UpdateArchive, KeepsLinksInside) {
  // A target is resolved from the entry's own folder: for "a/b/c", "../../bin/x" climbs from a/b
  // to the root and lands on bin/x, inside; from "l", ".." already leaves the root.
  struct {
    const char* entry;
    const char* target;
    bool inside;
  } cases[] = {
      {"lib", "bin", true},      {"a/b/c", "../../bin/x", true},
      {"a/l", "..", true},       {"a/l", "./x/../y", true},
      {"l", ".", true},          {"l", "..", false},
      {"a/l", "../..", false},   {"a/b/l", "../../../x", false},
      {"l", "x/../../y", false}, {"l", "/etc/passwd", false},
      {"l", "", false},
  };
  for (auto c : cases) EXPECT_EQ(link_stays_inside(c.entry, c.target), c.inside) << c.entry << " -> " << c.target;
}

TEST(UpdateArchive, RefusesUnsafeArchivesWithoutWritingAnything) {
  struct Case {
    const char* name;
    std::vector<E> entries;
    std::string expect;
  };
  // Each case starts with a valid program, so the refusal comes from the added entry rather than
  // from a missing program.
  const E program{E::File, "nuvo_desktop", "#!/bin/sh\n", 0755};
  const Case cases[] = {
      {"absolute path", {program, {E::File, "/tmp/nuvo-evil", "x"}}, msg::unsafe_entry("/tmp/nuvo-evil")},
      {"dot-dot", {program, {E::File, "../evil", "x"}}, msg::unsafe_entry("../evil")},
      {"dot-dot inside", {program, {E::File, "lib/../../evil", "x"}}, msg::unsafe_entry("lib/../../evil")},
      {"absolute symlink", {program, {E::Symlink, "passwd", "/etc/passwd"}}, msg::unsafe_entry("passwd")},
      {"symlink out", {program, {E::Symlink, "up", "../outside"}}, msg::unsafe_entry("up")},
      {"deep symlink out",
       {program, {E::Dir, "a/b"}, {E::Symlink, "a/b/up", "../../../x"}},
       msg::unsafe_entry("a/b/up")},
      {"write through a link",
       {program, {E::Symlink, "lib", "."}, {E::File, "lib/x", "y"}},
       msg::unsafe_entry("lib/x")},
      {"hard link out", {program, {E::Hardlink, "h", "/etc/passwd"}}, msg::unsafe_entry("h")},
      {"hard link up", {program, {E::Hardlink, "h", "../x"}}, msg::unsafe_entry("h")},
      {"hard link to nothing", {program, {E::Hardlink, "h", "missing"}}, msg::unsafe_entry("h")},
      {"fifo", {program, {E::Fifo, "pipe"}}, msg::unsafe_entry("pipe")},
      {"device", {program, {E::CharDevice, "null"}}, msg::unsafe_entry("null")},
  };
  // The checker and the unpacker must refuse with the same message, and the unpacker must leave
  // its target folder empty.
  for (const Case& c : cases) {
    std::string bytes = tar_gz(c.entries);
    Status checked = check_archive(bytes, Limits{});
    EXPECT_EQ(checked ? "accepted" : checked.error(), c.expect) << c.name;
    TempDir into;
    Status unpacked = unpack_archive(bytes, into.path, Limits{});
    EXPECT_EQ(unpacked ? "accepted" : unpacked.error(), c.expect) << c.name;
    EXPECT_TRUE(fs::is_empty(into.path)) << c.name;
  }
  // The absolute-path case must not have written its file outside the target either.
  EXPECT_FALSE(fs::exists("/tmp/nuvo-evil"));
}

TEST(UpdateArchive, RefusesDamagedAndOversizedArchives) {
  // Unpacked content is 4000 + 2 = 4002 bytes in two entries.
  std::string good = tar_gz({{E::File, "nuvo_desktop", std::string(4000, 'a'), 0755}, {E::File, "b", "bb"}});
  ASSERT_TRUE(check_archive(good, Limits{}));

  EXPECT_EQ(check_archive(good.substr(0, good.size() / 2), Limits{}).error(), msg::kArchiveUnreadable);
  EXPECT_EQ(check_archive("plain text, not an archive", Limits{}).error(), msg::kArchiveUnreadable);
  Limits small;
  // A limit of 4001 is one byte short of the 4002 unpacked, so the archive counts as too large.
  small.unpacked_bytes = 4001;
  EXPECT_EQ(check_archive(good, small).error(), msg::kArchiveTooLarge);
  Limits few;
  // One entry allowed against two present.
  few.archive_entries = 1;
  EXPECT_EQ(check_archive(good, few).error(), msg::kArchiveTooLarge);
}

TEST(UpdateArchive, UnpacksFilesLinksAndModes) {
  // "./" normalizes to the root itself, so six paths appear: the five entries below it plus share,
  // which exists as the parent of share/doc.
  std::string bytes = tar_gz({{E::Dir, "./"},
                              {E::File, "./nuvo_desktop", "#!/bin/sh\necho new\n", 0755},
                              {E::Dir, "./share/doc", "", 0555},
                              {E::File, "./share/doc/notes.txt", "notes", 04644},
                              {E::Symlink, "./current", "share/doc"},
                              {E::Hardlink, "./nuvo_desktop_again", "./nuvo_desktop"}});
  TempDir into;
  ASSERT_TRUE(unpack_archive(bytes, into.path, Limits{}));
  auto tree = snapshot(into.path);
  EXPECT_EQ(tree.size(), 6u);
  EXPECT_EQ(tree["nuvo_desktop"], std::to_string(S_IFREG | 0755) + ":#!/bin/sh\necho new\n");
  // The hard link must carry the same mode and content as its target.
  EXPECT_EQ(tree["nuvo_desktop_again"], tree["nuvo_desktop"]);
  // Set-id bits dropped; the owner can always write, so the old tree can be removed later.
  EXPECT_EQ(tree["share/doc/notes.txt"], std::to_string(S_IFREG | 0644) + ":notes");
  // The 0555 folder comes out 0755, the owner having gained write.
  EXPECT_EQ(tree["share/doc"], std::to_string(S_IFDIR | 0755) + ":");
  // A symlink keeps its relative target; its mode is recorded as 0777.
  EXPECT_EQ(tree["current"], std::to_string(S_IFLNK | 0777) + ":share/doc");
}

// ---- Install ---------------------------------------------------------------------------

const std::vector<E> kNewRelease = {{E::File, "nuvo_desktop", "#!/bin/sh\necho 1.2.0\n", 0755},
                                    {E::File, "nuvo-llm-server", "#!/bin/sh\necho sidecar 2\n", 0755},
                                    {E::File, "share/data.bin", std::string(300'000, 'n')}};

// An installed application directory beside which installs happen.
struct Installed {
  // app is initialized from parent.path, so parent must stay declared before it.
  TempDir parent;
  fs::path app = parent.path / "nuvo-desktop";
  Installed() {
    // The old release differs from kNewRelease: old-only.txt exists only here, and data.bin has
    // 200000 bytes against 300000.
    fs::create_directories(app / "share");
    std::ofstream(app / "nuvo_desktop") << "#!/bin/sh\necho 1.1.1\n";
    fs::permissions(app / "nuvo_desktop", fs::perms(0755));
    std::ofstream(app / "share/old-only.txt") << "old";
    std::ofstream(app / "share/data.bin") << std::string(200'000, 'o');
  }
  // The target names the application folder and the program file an archive must provide.
  InstallTarget target() const { return {app, "nuvo_desktop"}; }
};

TEST(UpdateInstall, ReplacesTheDirectoryAndLeavesNoTemporaries) {
  Installed installed;
  // A non-default mode on the folder, to check that the install keeps it.
  fs::permissions(installed.app, fs::perms(0750));
  ASSERT_TRUE(install_archive(tar_gz(kNewRelease), installed.target(), Limits{}));

  TempDir expected;
  ASSERT_TRUE(unpack_archive(tar_gz(kNewRelease), expected.path, Limits{}));
  // An independent unpack gives the expected tree, so old-only.txt must be gone and every path
  // must match.
  EXPECT_EQ(snapshot(installed.app), snapshot(expected.path));
  EXPECT_EQ(fs::status(installed.app).permissions(), fs::perms(0750));
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(installed.parent.path)) beside.push_back(e.path().filename().string());
  // Only the application folder may remain in the parent, so no staging or backup folder may be
  // left behind.
  EXPECT_EQ(beside, std::vector<std::string>{"nuvo-desktop"});
}

TEST(UpdateInstall, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::string archive;
    std::string expect;
  };
  // The first three cases lack a regular executable nuvo_desktop; the damaged one is the new
  // release cut to its first 500 bytes.
  const Case cases[] = {
      {"no program", tar_gz({{E::File, "README", "x"}}), std::string(msg::kArchiveNoProgram)},
      {"program not executable", tar_gz({{E::File, "nuvo_desktop", "x", 0644}}), std::string(msg::kArchiveNoProgram)},
      {"program is a directory", tar_gz({{E::Dir, "nuvo_desktop"}}), std::string(msg::kArchiveNoProgram)},
      {"unsafe entry", tar_gz({kNewRelease[0], {E::Symlink, "x", "/"}}), msg::unsafe_entry("x")},
      {"damaged", tar_gz(kNewRelease).substr(0, 500), std::string(msg::kArchiveUnreadable)},
  };
  for (const Case& c : cases) {
    Installed installed;
    // The snapshot covers the parent folder, so a leftover temporary beside the app also counts as
    // a change.
    auto before = snapshot(installed.parent.path);
    Status s = install_archive(c.archive, installed.target(), Limits{});
    EXPECT_EQ(s ? "installed" : s.error(), c.expect) << c.name;
    EXPECT_EQ(snapshot(installed.parent.path), before) << c.name;
  }
  TempDir empty;
  // With no application folder at the target, the install must report kMoveFailed.
  Status missing = install_archive(tar_gz(kNewRelease), {empty.path / "absent", "nuvo_desktop"}, Limits{});
  EXPECT_EQ(missing ? "installed" : missing.error(), msg::kMoveFailed);
}

// Runs `fn` in a child that cannot write where root could: an unprivileged user when we
// are root, else the same user (the test then relies on the directory's mode).
std::string in_unprivileged_child(const std::function<std::string()>& fn) {
  // Output returns through the pipe and only that text is returned, so a child that could not drop
  // privileges (exit 2) or write (exit 3) yields an empty string; the exit status is not examined.
  int pipefd[2];
  if (::pipe(pipefd) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    // Drops the group before the user, since after setuid a non-root process could no longer
    // change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string out = fn();
    if (::write(pipefd[1], out.data(), out.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  std::string out;
  char buf[512];
  // Reads until end of file, which comes once the child exits and its write end closes.
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(UpdateInstall, UnwritableDirectoryFailsWithTheMoveMessageAndChangesNothing) {
  Installed installed;
  // Mode 0555 on the parent forbids a non-root user to create or rename entries beside the app.
  fs::permissions(installed.parent.path, fs::perms(0555));
  auto before = snapshot(installed.parent.path);
  std::string archive = tar_gz(kNewRelease);
  std::string got = in_unprivileged_child([&] {
    Status s = install_archive(archive, installed.target(), Limits{});
    return s ? std::string("installed") : s.error();
  });
  EXPECT_EQ(got, msg::kMoveFailed);
  EXPECT_EQ(snapshot(installed.parent.path), before);
  // Restores write permission so TempDir can remove the tree.
  fs::permissions(installed.parent.path, fs::perms(0755));
}

// The install killed at arbitrary moments: whatever is under the directory's name is
// always one whole release, old or new, never a mix or nothing.
TEST(UpdateInstall, AnInterruptionAtAnyMomentLeavesAWholeProgram) {
  std::string archive = tar_gz(kNewRelease);
  TempDir expected;
  ASSERT_TRUE(unpack_archive(archive, expected.path, Limits{}));
  const auto fresh = snapshot(expected.path);
  // Kill times spread over one install's duration (plus the fork), measured here.
  long span_us = 0;
  {
    Installed timed;
    // The timed run uses its own Installed, so each round below starts from an untouched old
    // release.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(install_archive(archive, timed.target(), Limits{}));
    span_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  }
  // A fixed seed repeats the same delays on every run.
  std::mt19937 random(12345);
  int saw_old = 0, saw_new = 0;
  for (int round = 0; round < 40; ++round) {
    Installed installed;
    const auto old = snapshot(installed.app);
    pid_t pid = ::fork();
    if (pid == 0) {
      Status s = install_archive(archive, installed.target(), Limits{});
      ::_exit(s ? 0 : 1);
    }
    // Delays range from 0 up to 1.5 times the measured install plus 500 µs: with a 2000 µs
    // install, random() % 3500 picks 0 to 3499 µs, so kills land before, during and after the
    // install.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (span_us * 3 / 2 + 500)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto now = snapshot(installed.app);
    // Each round must show exactly the old tree or exactly the new one; anything else fails the
    // test.
    if (now == old) ++saw_old;
    else if (now == fresh) ++saw_new;
    else ADD_FAILURE() << "round " << round << ": the directory holds neither release";
  }
  // Both outcomes should occur, or the kill times missed the window that matters.
  RecordProperty("old", saw_old);
  RecordProperty("new", saw_new);
}

}  // namespace
