// The update channel end to end on loopback: a real HTTPS server with a certificate made
// for this run, real releases made by scripts/release and signed by Debian's minisign.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "app/context.hpp"
#include "support/fake_services.hpp"
#include "support/https_fixture.hpp"
#include "update/bridge_glue.hpp"
#include "update/commands.hpp"
#include "update/messages.hpp"
#include "update/updater.hpp"

namespace {

namespace fs = std::filesystem;
using namespace nuvo::update;
using nlohmann::json;

// Binary mode keeps the bytes exactly as stored, so snapshot's hashes and the archive tampering in
// the suite setup work on real content.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary ofstream is flushed and closed at the end of this statement, so the permissions
// call applies to the finished file; executables pass 0755 in place of the default 0644.
void write_file(const fs::path& p, std::string_view data, fs::perms mode = fs::perms(0644)) {
  std::ofstream(p, std::ios::binary) << data;
  fs::permissions(p, mode);
}

std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The buffer holds 32 digest bytes as 64 hex characters plus the NUL that sodium_bin2hex writes.
std::string sha256(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Output is discarded so tool chatter stays out of the test log; a command killed by a signal
// gives -1 instead of an exit code.
int run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Paths, contents, modes and link targets of everything under `root`.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // lstat reports a symlink itself rather than its target, and the iterator does not descend
  // through directory symlinks by default, so "resources" appears once as a link. The mode number
  // holds both type and permission bits, so a changed mode or file type shows up as a difference;
  // directories record only their mode. Keys are relative to root, so two trees at different
  // places compare equal.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) what += sha256(read_file(it->path()));
    if (S_ISLNK(st.st_mode)) what += fs::read_symlink(it->path()).string();
    out[it->path().lexically_relative(root).string()] = what;
  }
  return out;
}

// Builds a small application tree: a shell script that prints its version, a text file holding the
// version plus 200,000 'x' bytes, and a relative directory link "resources" -> "share", so the
// installed result can be checked for content, executable mode and links.
void make_app(const fs::path& dir, std::string_view version) {
  fs::create_directories(dir / "share");
  write_file(dir / "nuvo_desktop", "#!/bin/sh\necho " + std::string(version) + "\n", fs::perms(0755));
  write_file(dir / "share" / "about.txt", "Nuvo " + std::string(version) + "\n" + std::string(200'000, 'x'));
  fs::create_directory_symlink("share", dir / "resources");
}

// Suite-wide state (workspace, TLS server, signing keys, the released manifest and its variants)
// is built once in SetUpTestSuite and shared by every test; each test gets its own fresh installed
// 1.1.1 directory.
class UpdateChannel : public ::testing::Test {
 protected:
  static inline fs::path ws;  // the run's workspace
  // Document root of the loopback server; the tests fetch its files under the /files/ prefix.
  static inline fs::path www;
  static inline nuvo::test::HttpsFixtureServer server;
  static inline int port = 0;
  // The archive's file name, taken from the last path segment of the released manifest's url.
  static inline std::string archive_name;
  static inline std::string manifest;  // latest.json as released

  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "nuvo-channel-XXXXXX").string();
    // mkdtemp replaces the X's in pattern in place and creates the directory with owner-only
    // access.
    ws = ::mkdtemp(pattern.data());
    www = ws / "www";
    fs::create_directories(www);
    ASSERT_EQ(run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                  "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                  (ws / "tls.key").string() + " -out " + (ws / "tls.pem").string()),
              0);
    // Two key pairs without passwords (-W), so no prompt blocks the run; "other" exists only to
    // sign nothing and be the wrong key.
    for (const char* who : {"signer", "other"})
      ASSERT_EQ(run("minisign -G -W -p " + (ws / who).string() + ".pub -s " + (ws / who).string() + ".key"), 0);
    port = server.start(www, ws / "tls.pem", ws / "tls.key");
    ASSERT_GT(port, 0);

    make_app(ws / "app-1.2.0", "1.2.0");
    // The release script writes latest.json and the archive into www, with urls under
    // origin()/files and the notes that the first test expects as "body".
    ASSERT_EQ(run(std::string(NUVO_SOURCE_ROOT) + "/scripts/release --out " + www.string() + " --key " +
                  (ws / "signer.key").string() + " --version 1.2.0 --notes 'Faster charts' --url-base " + origin() +
                  "/files --app-dir " + (ws / "app-1.2.0").string()),
              0);
    manifest = read_file(www / "latest.json");
    json m = json::parse(manifest);
    // Takes the first platform entry, which is this release's only one.
    std::string url = m["platforms"].begin().value()["url"];
    archive_name = url.substr(url.rfind('/') + 1);

    // Variants of the one release, each served as its own manifest.
    std::string archive = read_file(www / archive_name);
    std::string tampered = archive;
    // Flipping the low bit of the middle byte keeps the size intact, so only signature
    // verification can catch the change.
    tampered[tampered.size() / 2] ^= 0x01;
    write_file(www / "tampered.tar.gz", tampered);
    // 2 << 20 = 2,097,152 spaces ahead of the manifest keep it valid JSON but make it larger; the
    // refusal test expects kInvalidManifest for it, both with and without a length.
    write_file(www / "big.json", std::string(2 << 20, ' ') + manifest);
    // Each variant keeps the released signature and only changes where the archive is fetched
    // from; the path prefixes are routes of the fixture server.
    pointing("nolength.json", origin() + "/nolength/" + archive_name);
    pointing("truncated.json", origin() + "/truncated/" + archive_name);
    pointing("redirect.json", origin() + "/redirect/" + archive_name);
    pointing("redirect-http.json", origin() + "/redirect-http/" + archive_name);
    pointing("tampered.json", origin() + "/files/tampered.tar.gz");
    pointing("missing.json", origin() + "/status/500");
    // Uses the TLS port with an http scheme; the refusal test expects kInsecureDownload for this
    // address.
    pointing("plain-http.json", "http://127.0.0.1:" + std::to_string(port) + "/files/" + archive_name);

    // Rollback: an older release, validly signed, offered by a manifest that calls it newer.
    make_app(ws / "app-1.0.0", "1.0.0");
    ASSERT_EQ(run(std::string(NUVO_SOURCE_ROOT) + "/scripts/release --out " + (www / "old").string() + " --key " +
                  (ws / "signer.key").string() + " --version 1.0.0 --url-base " + origin() + "/files/old --app-dir " +
                  (ws / "app-1.0.0").string()),
              0);
    // Only the manifest's version is raised to 1.3.0; the signature and its trusted comment still
    // belong to the 1.0.0 archive, which is why the expected error names both versions.
    json old = json::parse(read_file(www / "old" / "latest.json"));
    old["version"] = "1.3.0";
    write_file(www / "rollback.json", old.dump());
    // The real 1.2.0 archive signed without a version (minisign's own trusted comment), and
    // its release signature with the version in the trusted comment rewritten.
    ASSERT_EQ(run("minisign -S -s " + (ws / "signer.key").string() + " -m " + (www / archive_name).string() + " -x " +
                  (ws / "unversioned.minisig").string()),
              0);
    with_signature("unversioned.json", read_file(ws / "unversioned.minisig"));
    json released = json::parse(manifest);
    std::string sig = released["platforms"].begin().value()["signature"];
    // 13 is the length of "version:1.2.0"; the replacement has the same length, so only the signed
    // text changes, and the global signature over the trusted comment no longer matches.
    auto at = sig.find("version:1.2.0");
    ASSERT_NE(at, std::string::npos) << sig;
    with_signature("comment-edited.json", sig.replace(at, 13, "version:1.3.0"));
  }

  // Same as pointing, but replaces the signature and keeps the url.
  static void with_signature(const char* name, const std::string& signature) {
    json m = json::parse(manifest);
    m["platforms"].begin().value()["signature"] = signature;
    write_file(www / name, m.dump());
  }

  // The error_code overload keeps a failed cleanup from throwing out of the teardown.
  static void TearDownTestSuite() {
    server.stop();
    std::error_code ec;
    fs::remove_all(ws, ec);
  }

  static std::string origin() { return "https://127.0.0.1:" + std::to_string(port); }

  // The released manifest with its download address replaced.
  static void pointing(const char* name, const std::string& url) {
    json m = json::parse(manifest);
    m["platforms"].begin().value()["url"] = url;
    write_file(www / name, m.dump());
  }

  // An installed 1.1.1 beside which installs happen, torn down with the test.
  void SetUp() override {
    // The counter gives each test its own parent directory; snapshot in the refusal test covers
    // this parent, so anything written beside the installed app also counts as a change.
    app = ws / ("installed-" + std::to_string(++counter)) / "nuvo-desktop";
    make_app(app, "1.1.1");
  }
  void TearDown() override {
    std::error_code ec;
    // Removes the parent, so any files left beside the app by an install go with it.
    fs::remove_all(app.parent_path(), ec);
  }

  // With current_version 1.1.1, the released 1.2.0 is offered; the self-signed certificate is the
  // only CA, and the key is the base64 of the signer's .pub file.
  UpdateConfig config(const std::string& endpoint_path) const {
    UpdateConfig c;
    c.endpoint = origin() + endpoint_path;
    c.public_key = b64(read_file(ws / "signer.pub"));
    c.ca_file = (ws / "tls.pem").string();
    c.current_version = "1.1.1";
    c.platform_keys = this_platform_keys();
    c.user_agent = "nuvo-desktop-test";
    return c;
  }
  Updater updater(const std::string& endpoint_path) const { return Updater(config(endpoint_path), target()); }
  // The install directory and the name of the executable inside it.
  InstallTarget target() const { return {app, "nuvo_desktop"}; }

  static inline int counter = 0;
  fs::path app;
};

// Events as the page would see them.
struct Recorder {
  std::vector<json> events;
  // The lambda captures this, so the Recorder must outlive every call that is given the sink.
  EventSink sink() {
    return [this](const json& e) { events.push_back(e); };
  }
  // Adds chunkLength over Progress events only; the tests compare the total to the archive's size
  // on disk, so a lost or doubled chunk shows up.
  std::uint64_t received() const {
    std::uint64_t n = 0;
    for (const json& e : events)
      if (e["event"] == "Progress") n += e["data"]["chunkLength"].get<std::uint64_t>();
    return n;
  }
};

// Runs the installed script and reads at most 63 bytes of its output; echo's trailing newline is
// why the tests expect "1.2.0\n". A failed popen gives "".
std::string installed_version(const fs::path& app) {
  FILE* p = ::popen((app / "nuvo_desktop").c_str(), "r");
  char buf[64] = {};
  std::size_t n = p ? std::fread(buf, 1, sizeof buf - 1, p) : 0;
  if (p) ::pclose(p);
  return std::string(buf, n);
}

TEST_F(UpdateChannel, ChecksDownloadsVerifiesAndInstallsARelease) {
  Updater u = updater("/files/latest.json");
  // Fifteen-second timeout and no extra headers.
  auto offer = u.check({std::chrono::milliseconds(15'000), {}});
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(offer->is_object());
  EXPECT_EQ((*offer)["version"], "1.2.0");
  EXPECT_EQ((*offer)["currentVersion"], "1.1.1");
  EXPECT_EQ((*offer)["body"], "Faster charts");
  EXPECT_EQ((*offer)["rawJson"], json::parse(manifest));
  Handle rid = (*offer)["rid"];

  Recorder r;
  auto bytes = u.download(rid, r.sink());
  ASSERT_TRUE(bytes) << bytes.error();
  const auto size = fs::file_size(www / archive_name);
  ASSERT_GE(r.events.size(), 3u);
  // With a known length, Started carries contentLength equal to the file size on the server.
  EXPECT_EQ(r.events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(r.events.back(), (json{{"event", "Finished"}}));
  EXPECT_EQ(r.received(), size);

  // Confirms the old app is in place before the install replaces it.
  ASSERT_EQ(installed_version(app), "1.1.1\n");
  Status installed = u.install(rid, *bytes);
  ASSERT_TRUE(installed) << installed.error();
  // The whole tree, with modes and the symlink, must match the directory the release was made
  // from.
  EXPECT_EQ(snapshot(app), snapshot(ws / "app-1.2.0"));
  EXPECT_EQ(installed_version(app), "1.2.0\n");
}

TEST_F(UpdateChannel, SameVersionOffersNothing) {
  UpdateConfig c = config("/files/latest.json");
  c.current_version = "1.2.0";
  Updater u(c, target());
  auto offer = u.check({});
  ASSERT_TRUE(offer) << offer.error();
  // An equal version is a successful check with a null offer, not an error.
  EXPECT_TRUE(offer->is_null());
}

// A packaged install asks nobody and replaces nothing: its files are the package manager's.
TEST_F(UpdateChannel, APackagedInstallLeavesUpdatesToThePackageManager) {
  UpdateConfig c = config("/files/latest.json");
  c.package_managed = true;
  Updater u(c, target());
  auto offer = u.check({});
  ASSERT_FALSE(offer);
  EXPECT_EQ(offer.error(), std::string(msg::kPackageManaged));
  // The handles were never issued; the assertion only requires that a packaged install refuses and
  // leaves 1.1.1 in place.
  Status installed = u.install(1, 2);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed_version(app), "1.1.1\n");
}

TEST_F(UpdateChannel, DownloadWithoutALengthCountsAndInstalls) {
  Updater u = updater("/files/nolength.json");
  auto offer = u.check({});
  ASSERT_TRUE(offer && offer->is_object()) << (offer ? "no offer" : offer.error());
  Recorder r;
  Status s = u.download_and_install((*offer)["rid"], r.sink());
  ASSERT_TRUE(s) << s.error();
  // Without a length, Started carries an empty data object, yet the Progress totals still reach
  // the full size.
  EXPECT_EQ(r.events.front(), (json{{"event", "Started"}, {"data", json::object()}}));
  EXPECT_EQ(r.events.back(), (json{{"event", "Finished"}}));
  EXPECT_EQ(r.received(), fs::file_size(www / archive_name));
  EXPECT_EQ(snapshot(app), snapshot(ws / "app-1.2.0"));
}

TEST_F(UpdateChannel, FollowsAnHttpsRedirect) {
  // The manifest is fetched through the redirect route, and it points the archive there as well,
  // so both requests follow a redirect.
  Updater u = updater("/redirect/redirect.json");
  auto offer = u.check({});
  ASSERT_TRUE(offer && offer->is_object()) << (offer ? "no offer" : offer.error());
  Status s = u.download_and_install((*offer)["rid"], {});
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(installed_version(app), "1.2.0\n");
}

// Each fault is refused with its sentence, and the installed directory (with everything
// beside it) stays byte for byte as it was.
TEST_F(UpdateChannel, RefusalsLeaveTheInstallationUntouched) {
  // adjust, when set, edits the config after config() builds it, for faults that live in the
  // client's settings rather than on the server.
  struct Case {
    const char* name;
    std::string endpoint_path;
    std::string expect;
    std::function<void(UpdateConfig&)> adjust = nullptr;
  };
  // The last case clears ca_file, so the self-signed certificate is no longer trusted and the
  // failure comes from the TLS layer, wrapped by msg::unreachable.
  const Case cases[] = {
      {"tampered archive", "/files/tampered.json", std::string(msg::kSignatureMismatch)},
      {"signed by another key", "/files/latest.json", std::string(msg::kWrongKey),
       [](UpdateConfig& c) { c.public_key = b64(read_file(ws / "other.pub")); }},
      {"truncated download", "/files/truncated.json", std::string(msg::kTruncated)},
      {"archive redirected to http", "/files/redirect-http.json", std::string(msg::kInsecureRedirect)},
      {"archive address is http", "/files/plain-http.json", std::string(msg::kInsecureDownload)},
      {"archive missing", "/files/missing.json", std::string(msg::kDownloadStatus)},
      {"manifest redirected to http", "/redirect-http/latest.json", std::string(msg::kInsecureRedirect)},
      {"endpoint is http", "", std::string(msg::kInsecureEndpoint),
       [](UpdateConfig& c) { c.endpoint = "http://127.0.0.1:" + std::to_string(port) + "/files/latest.json"; }},
      {"endpoint answers 404", "/status/404", std::string(msg::kBadStatus)},
      {"oversized manifest", "/files/big.json", std::string(msg::kInvalidManifest)},
      {"oversized manifest, no length", "/nolength/big.json", std::string(msg::kInvalidManifest)},
      {"archive over the cap", "/files/latest.json", std::string(msg::kDownloadTooLarge),
       [](UpdateConfig& c) { c.limits.archive_bytes = 100; }},
      {"no signing key in the build", "/files/latest.json", std::string(msg::kNoPublicKey),
       [](UpdateConfig& c) { c.public_key.clear(); }},
      {"server too slow", "/slow/latest.json", std::string(msg::kTimedOut)},
      {"older release offered as newer", "/files/rollback.json", msg::signed_other_version("1.0.0", "1.3.0")},
      {"signature names no version", "/files/unversioned.json", std::string(msg::kSignatureNoVersion)},
      {"signed version rewritten", "/files/comment-edited.json", std::string(msg::kTrustedCommentMismatch)},
      {"certificate not trusted", "/files/latest.json",
       msg::unreachable("SSL peer certificate or SSH remote key was not OK"),
       [](UpdateConfig& c) { c.ca_file.clear(); }},
  };
  // Each case builds a new Updater, so no handle or state carries over between cases.
  for (const Case& c : cases) {
    UpdateConfig cfg = config(c.endpoint_path);
    if (c.adjust) c.adjust(cfg);
    Updater u(cfg, target());
    auto before = snapshot(app.parent_path());
    std::string got;
    // A 1.5 s timeout keeps the slow route's case short. Faults that pass the check surface in
    // download_and_install, and the "no offer" and "installed" markers never equal an expected
    // text, so either outcome fails the case.
    auto offer = u.check({std::chrono::milliseconds(1500), {}});
    if (!offer) {
      got = offer.error();
    } else if (offer->is_null()) {
      got = "no offer";
    } else {
      Status s = u.download_and_install((*offer)["rid"], {});
      got = s ? "installed" : s.error();
    }
    EXPECT_EQ(got, c.expect) << c.name;
    EXPECT_EQ(snapshot(app.parent_path()), before) << c.name;
  }
}

TEST_F(UpdateChannel, CloseReleasesTheOffer) {
  Updater u = updater("/files/latest.json");
  auto offer = u.check({});
  ASSERT_TRUE(offer && offer->is_object());
  Handle rid = (*offer)["rid"];
  auto bytes = u.download(rid, {});
  ASSERT_TRUE(bytes);
  // The byte handle in the offer slot and the offer handle in the byte slot are both rejected, and
  // nothing is installed.
  EXPECT_EQ(u.install(*bytes, rid).error(), msg::kUnknownHandle);  // handles the wrong way round
  EXPECT_TRUE(u.close(rid));
  // A second close of the same handle reports false.
  EXPECT_FALSE(u.close(rid));
  EXPECT_EQ(u.download(rid, {}).error(), msg::kUnknownHandle);
  EXPECT_EQ(u.install(rid, *bytes).error(), msg::kUnknownHandle);
  // The byte handle stays valid after its offer is closed and is released on its own.
  EXPECT_TRUE(u.close(*bytes));
  EXPECT_EQ(installed_version(app), "1.1.1\n");
}

TEST_F(UpdateChannel, CommandsTakeAndGiveJson) {
  // The /needs-header/ route answers the check only when the X-Nuvo-Channel header is sent;
  // without it the expected result is kBadStatus.
  Updater u = updater("/needs-header/latest.json");
  auto refused = check_command(u, {{"timeout", 15000}});
  EXPECT_EQ(refused ? "offered" : refused.error(), msg::kBadStatus);

  auto offer = check_command(u, {{"timeout", 15000}, {"headers", {{"X-Nuvo-Channel", "beta"}}}});
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(offer->is_object());
  const json rid = (*offer)["rid"];

  // A header value holding CR LF and a header name with a space are both refused as kBadHeader
  // rather than sent.
  const std::pair<json, std::string> bad[] = {
      {{{"timeout", "soon"}}, "The argument \"timeout\" is not valid."},
      {{{"timeout", -1}}, "The argument \"timeout\" is not valid."},
      {{{"headers", {{"X-A", 1}}}}, "The argument \"headers\" is not valid."},
      {{{"headers", {{"X-A", "a\r\nInjected: 1"}}}}, std::string(msg::kBadHeader)},
      {{{"headers", {{"Bad Name", "a"}}}}, std::string(msg::kBadHeader)},
  };
  for (const auto& [args, expect] : bad) {
    auto r = check_command(u, args);
    EXPECT_EQ(r ? "accepted" : r.error(), expect) << args.dump();
  }
  EXPECT_EQ(download_command(u, json::object(), {}).error(), "The argument \"rid\" is not valid.");
  EXPECT_EQ(install_command(u, {{"rid", rid}}).error(), "The argument \"bytesRid\" is not valid.");
  EXPECT_EQ(close_command(u, {{"rid", 999}}).error(), msg::kUnknownHandle);

  Recorder r;
  // On success the command yields a JSON null, and the last recorded event is Finished.
  auto done = download_and_install_command(u, {{"rid", rid}}, r.sink());
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done->is_null());
  EXPECT_EQ(r.events.back(), (json{{"event", "Finished"}}));
  EXPECT_EQ(installed_version(app), "1.2.0\n");
  // The offer handle can still be closed after a completed install.
  auto closed = close_command(u, {{"rid", rid}});
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->is_null());
}

}  // namespace

namespace {

// The page's side of the bridge over a platform whose main loop the test turns by hand.
struct Page {
  // Members are built in declaration order, so context and platform exist before the dispatcher
  // that takes them.
  nuvo::AppContext context{};
  nuvo::test::FakeServices platform;
  nuvo::bridge::Dispatcher dispatcher{context, platform};
  // Every reply, with how many events the page had been sent when it arrived.
  std::vector<std::pair<json, std::size_t>> replies;

  void call(std::string cmd, json args) {
    nuvo::bridge::Request request{json("doc:1"), std::move(cmd), std::move(args)};
    dispatcher.call({"main", "nuvo://localhost/index.html", true}, request, [this](const nuvo::bridge::Reply& r) {
      replies.emplace_back(r.ok ? json{{"ok", r.value}} : json{{"error", r.error}}, platform.events.size());
    });
  }
  // Lets the workers finish, then runs what they posted as the main loop would.
  json settle() {
    // Joining first means every worker has posted its result before the posted tasks run.
    platform.join_workers();
    platform.run_posted();
    // Gives the latest reply, or "no reply" if none came.
    return replies.empty() ? json("no reply") : replies.back().first;
  }
};

}  // namespace

TEST_F(UpdateChannel, OnTheBridgeCommandsRunOffTheMainThreadAndReplyAfterTheirLastEvent) {
  Page page;
  // Registers the updater commands on the dispatcher; the Updater is shared with the registered
  // commands through the shared_ptr.
  provide_commands(page.dispatcher, std::make_shared<Updater>(config("/files/latest.json"), target()));

  page.call("updater.check", {{"timeout", 15000}});
  // An empty reply list right after the call shows that the check runs later, on a worker.
  EXPECT_TRUE(page.replies.empty()) << "the check does not run on the calling thread";
  json offer = page.settle()["ok"];
  ASSERT_TRUE(offer.is_object()) << page.replies.back().first.dump();
  EXPECT_EQ(offer["version"], "1.2.0");

  // A bad event name is refused on the spot, before any work starts.
  page.call("updater.download_and_install", {{"rid", offer["rid"]}, {"onEvent", "no spaces"}});
  // No worker was created, so the malformed name was refused before any download began.
  EXPECT_TRUE(page.platform.workers.empty());
  EXPECT_EQ(page.replies.back().first["error"],
            "The argument \"onEvent\" must be an event name (letters, digits, \"-\", \"/\", \":\" and \"_\").");

  page.call("updater.download_and_install", {{"rid", offer["rid"]}, {"onEvent", "update-progress:1"}});
  EXPECT_EQ(page.settle(), (json{{"ok", nullptr}}));
  const auto& events = page.platform.events;
  ASSERT_GE(events.size(), 3u);
  // The recorded count equals the final number of events, so the reply arrived after the last
  // event.
  EXPECT_EQ(page.replies.back().second, events.size()) << "the reply follows every event";
  EXPECT_EQ(events.front().second["event"], "Started");
  EXPECT_EQ(events.back().second, (json{{"event", "Finished"}}));
  for (const auto& [name, payload] : events) EXPECT_EQ(name, "update-progress:1");
  EXPECT_EQ(installed_version(app), "1.2.0\n");

  // resources.close releases the updater's handles and leaves other ids to the host's reply.
  const std::pair<json, json> closes[] = {
      {{{"rid", offer["rid"]}}, {{"ok", nullptr}}},
      {{{"rid", offer["rid"]}}, {{"error", "No resource with id " + offer["rid"].dump() + " is held."}}},
      {{{"rid", "one"}}, {{"error", "Argument \"rid\" of resources.close must be an integer."}}},
  };
  // The first close releases the offer; the second finds nothing held; a string id fails the
  // integer check.
  for (const auto& [args, expect] : closes) {
    page.call("resources.close", args);
    EXPECT_EQ(page.replies.back().first, expect) << args.dump();
  }
}
