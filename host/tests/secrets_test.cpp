// What the page may keep through the host: refresh tokens in the keyring, and text sealed
// under a key that stays there. The keyring is a map here; the Secret Service backend is
// exercised by the desktop end-to-end suite.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "bridge/commands.hpp"
#include "secrets/commands.hpp"
#include "secrets/vault.hpp"
#include "store/store.hpp"
#include "support/fake_services.hpp"

using namespace nuvo;
using namespace nuvo::secrets;
using nlohmann::json;

namespace {

// Answers at once, or (held) only when release() plays the main loop.
class MapKeyring : public Keyring {
 public:
  // `items` stands in for the keyring, keyed by item name. When `reachable` is false every answer
  // fails. When `hold` is set, answers wait in a queue for `release`. `stores` counts store
  // actions that actually ran, so a held or refused store is not counted.
  std::map<std::string, std::string> items;
  bool reachable = true;
  bool hold = false;
  int stores = 0;

  // A missing item is answered with success and an empty value, not with a failure.
  void lookup(std::string_view item, KeyringDone done) override {
    answer(std::move(done), [this, item = std::string(item)] {
      KeyringAnswer a;
      if (auto it = items.find(item); it != items.end()) a.value = it->second;
      return a;
    });
  }
  // The label argument is ignored; only the item name and the secret are kept.
  void store(std::string_view item, std::string_view, std::string secret, KeyringDone done) override {
    answer(std::move(done), [this, item = std::string(item), secret = std::move(secret)] {
      ++stores;
      items[item] = secret;
      return KeyringAnswer{};
    });
  }
  void clear(std::string_view item, KeyringDone done) override {
    answer(std::move(done), [this, item = std::string(item)] {
      items.erase(item);
      return KeyringAnswer{};
    });
  }
  // Runs the queued answers in arrival order. The loop checks the queue again after each one, so
  // an answer that queues another is also run within the same call.
  void release() {
    while (!held.empty()) {
      auto next = std::move(held.front());
      held.pop_front();
      next();
    }
  }

 private:
  std::deque<std::function<void()>> held;
  // `reachable` is checked when the answer runs, not when it is queued. Changing it before
  // `release` therefore changes the outcome of calls that are already held.
  void answer(KeyringDone done, std::function<KeyringAnswer()> act) {
    auto run = [this, done = std::move(done), act = std::move(act)] {
      // An unreachable keyring gives a failed answer with no value and a message, and the stored
      // action is never run.
      if (!reachable) return done({false, std::nullopt, "The name org.freedesktop.secrets was not provided"});
      done(act());
    };
    if (hold) held.push_back(std::move(run));
    else run();
  }
};

// The caller that every test uses by default. The test further down passes `false` as the last
// field for a frame inside our page, and uses another URL for another origin.
const bridge::Caller kOurPage{"main", "nuvo://localhost/index.html", true};

class Secrets : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the context and platform exist before `dispatcher`
  // takes references to them.
  std::unique_ptr<AppContext> context = build_context(store::embedded_store());
  test::FakeServices platform;
  std::shared_ptr<MapKeyring> keyring = std::make_shared<MapKeyring>();
  bridge::Dispatcher dispatcher{*context, platform};

  // The commands are registered before each test, and they share this fixture's keyring.
  void SetUp() override { provide_commands(dispatcher, keyring); }

  // Every reply the call got (exactly one is expected once the keyring has answered).
  std::vector<json> send(bridge::Dispatcher& d, std::string_view cmd, json args,
                         const bridge::Caller& caller = kOurPage) {
    // The vector is held through a shared pointer so the reply callback stays valid even if the
    // dispatcher keeps it. The `release` that follows delivers held answers before the replies are
    // returned.
    auto replies = std::make_shared<std::vector<json>>();
    d.handle(caller, json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump(),
             [replies](std::string text) { replies->push_back(json::parse(text)); });
    keyring->release();
    return *replies;
  }
  // Expects exactly one reply. If none came, it returns an empty json after the expectation has
  // recorded the failure, so the caller's indexing still has something to work on.
  json call(std::string_view cmd, json args = json::object()) {
    auto replies = send(dispatcher, cmd, std::move(args));
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? json() : replies[0];
  }
};

}  // namespace

// The texts cover empty input, UTF-8 accents, 200000 bytes and an embedded NUL (kept because the
// length of 10 is given). `rfind(prefix, 0)` only matches the prefix at position 0.
TEST(Vault, SealedTextOpensOnlyWithItsKeyAndUnaltered) {
  auto key = VaultKey::generate();
  auto other = VaultKey::generate();
  for (std::string text : {std::string(), std::string("S: client reports low mood, \xc3\xa9t\xc3\xa9"),
                           std::string(200000, 'x'), std::string("nul\0inside", 10)}) {
    auto sealed = seal(key, text);
    EXPECT_EQ(sealed.rfind(kSealedPrefix, 0), 0u);
    EXPECT_EQ(sealed.find("client"), std::string::npos) << "nothing of the text shows";
    EXPECT_EQ(open(key, sealed), text);
    EXPECT_EQ(open(other, sealed), std::nullopt) << "another computer's key";
  }
  // Sealing the same text twice must give different output, so every seal uses fresh randomness.
  EXPECT_NE(seal(key, "same"), seal(key, "same")) << "a fresh nonce each time";

  auto good = seal(key, "the plan includes weekly sessions");
  std::string flipped = good;
  // Changes one character 30 places after the prefix, swapping A and B so the character always
  // differs from the original.
  flipped[kSealedPrefix.size() + 30] = flipped[kSealedPrefix.size() + 30] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string entry;
  } cases[] = {
      {"one character changed", flipped},
      {"cut short", good.substr(0, good.size() - 8)},
      {"only the prefix", std::string(kSealedPrefix)},
      {"not Base64", std::string(kSealedPrefix) + "!!!!"},
      {"clear text from an older version", "{\"ts\":1,\"data\":{}}"},
      {"another version's prefix", "nuvo-sealed:2:" + good.substr(kSealedPrefix.size())},
  };
  // Each altered or foreign entry must give no text at all, never a wrong one.
  for (const auto& c : cases) EXPECT_EQ(open(key, c.entry), std::nullopt) << c.what;
}

// A key written in its keyring text form and read back must open what the original key sealed.
// Short, non-Base64 or wrongly sized text is not a key.
TEST(Vault, AKeySurvivesItsKeyringFormAndNothingElseIsAKey) {
  auto key = VaultKey::generate();
  auto again = VaultKey::from_text(key.to_text());
  ASSERT_TRUE(again);
  EXPECT_EQ(open(*again, seal(key, "kept")), "kept");
  for (const char* text : {"", "short", "not base64 at all!!", "AAAA"}) EXPECT_FALSE(VaultKey::from_text(text)) << text;
}

// Tokens are stored under `refresh-token:` followed by the realm. Reading before any write answers
// available with a null token, and a second delete still succeeds.
TEST_F(Secrets, ARealmsRefreshTokenIsWrittenReadAndDeletedInTheKeyring) {
  EXPECT_EQ(call("session_token_read", {{"realm", "clinician"}})["value"],
            json({{"available", true}, {"token", nullptr}}));
  EXPECT_EQ(call("session_token_write", {{"realm", "clinician"}, {"token", "r-123"}})["value"],
            json({{"available", true}}));
  EXPECT_EQ(keyring->items.at("refresh-token:clinician"), "r-123");
  EXPECT_EQ(call("session_token_read", {{"realm", "clinician"}})["value"]["token"], "r-123");
  EXPECT_EQ(call("session_token_read", {{"realm", "client"}})["value"]["token"], nullptr) << "realms apart";
  EXPECT_EQ(call("session_token_delete", {{"realm", "clinician"}})["value"], json({{"available", true}}));
  EXPECT_TRUE(keyring->items.empty());
  EXPECT_EQ(call("session_token_delete", {{"realm", "clinician"}})["value"], json({{"available", true}}))
      << "deleting what is gone is not a failure";
}

// Refused cases: a missing realm, the realm "local-key", a missing, empty or 20000-character
// token, a numeric realm, non-string text and a missing sealed value. The keyring must see no
// store at all.
TEST_F(Secrets, CallsOutsideTheRulesAreRefusedBeforeTheKeyringIsAsked) {
  struct Case {
    const char* cmd;
    json args;
  } cases[] = {
      {"session_token_read", json::object()},
      {"session_token_read", {{"realm", "local-key"}}},
      {"session_token_write", {{"realm", "clinician"}}},
      {"session_token_write", {{"realm", "clinician"}, {"token", ""}}},
      {"session_token_write", {{"realm", "clinician"}, {"token", std::string(20000, 't')}}},
      {"session_token_delete", {{"realm", 3}}},
      {"local_seal", {{"text", 5}}},
      {"local_open", json::object()},
  };
  for (const auto& c : cases) {
    auto reply = call(c.cmd, c.args);
    // A reply missing "ok" defaults to true here, so it also fails the expectation.
    EXPECT_FALSE(reply.value("ok", true)) << c.cmd << " " << c.args.dump();
  }
  EXPECT_TRUE(keyring->items.empty());
  EXPECT_EQ(keyring->stores, 0);

  // Another origin, or a frame inside our page, gets nothing at all.
  for (const auto& caller : {bridge::Caller{"main", "https://example.org/", true},
                             bridge::Caller{"main", "nuvo://localhost/index.html", false}}) {
    // Another origin, or a frame that is not the main one, gets a single reply with ok false and
    // no value.
    auto replies = send(dispatcher, "session_token_read", {{"realm", "clinician"}}, caller);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["ok"], false);
  }
}

// When the keyring cannot be reached, all five commands succeed with `available: false` rather
// than an error, and nothing is stored.
TEST_F(Secrets, WithoutAKeyringNothingIsKeptAndThePageIsToldSo) {
  keyring->reachable = false;
  for (auto [cmd, args] : std::vector<std::pair<const char*, json>>{
           {"session_token_read", {{"realm", "clinician"}}},
           {"session_token_write", {{"realm", "clinician"}, {"token", "r-1"}}},
           {"session_token_delete", {{"realm", "clinician"}}},
           {"local_seal", {{"text", "draft"}}},
           {"local_open", {{"sealed", "nuvo-sealed:1:AAAA"}}},
       })
    EXPECT_EQ(call(cmd, args)["value"], json({{"available", false}})) << cmd;
  EXPECT_TRUE(keyring->items.empty());

  // A keyring that turns up later (unlocked, started) is used from then on.
  keyring->reachable = true;
  // Reaching the keyring is tried again on each call, so the earlier failure is not remembered as
  // a missing keyring.
  EXPECT_EQ(call("local_seal", {{"text", "draft"}})["value"]["available"], true);
}

// A second dispatcher over the same keyring stands for the next run: the key stored under
// "local-key" during sealing is fetched again and opens the text.
TEST_F(Secrets, TextSealedInOneRunOpensInTheNextThroughTheKeyAndNotWithAnother) {
  std::string sealed = call("local_seal", {{"text", "P: safety plan reviewed"}})["value"]["sealed"];
  EXPECT_EQ(sealed.find("safety"), std::string::npos);
  EXPECT_EQ(keyring->items.count("local-key"), 1u);

  bridge::Dispatcher next_run{*context, platform};
  provide_commands(next_run, keyring);
  auto opened = send(next_run, "local_open", {{"sealed", sealed}});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["value"], json({{"available", true}, {"text", "P: safety plan reviewed"}}));

  // A keyring whose key was replaced (another computer, a reset keyring): refused, not empty.
  auto elsewhere = std::make_shared<MapKeyring>();
  // This keyring is empty and not held, so `handle` answers at once without `release`. Its freshly
  // made key cannot open the text, so the reply carries `kCannotOpen` instead of an empty text.
  bridge::Dispatcher other{*context, platform};
  provide_commands(other, elsewhere);
  std::vector<json> refused;
  other.handle(kOurPage, json{{"id", 1}, {"cmd", "local_open"}, {"args", {{"sealed", sealed}}}}.dump(),
               [&](std::string text) { refused.push_back(json::parse(text)); });
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["error"], std::string(kCannotOpen));
}

// While `hold` is set, three seals arrive before the keyring answers. They must wait for one key
// fetch, and exactly one key may be stored.
TEST_F(Secrets, CallsThatArriveWhileTheKeyIsFetchedShareOneKey) {
  keyring->hold = true;
  auto replies = std::make_shared<std::vector<json>>();
  for (int i = 0; i < 3; ++i)
    dispatcher.handle(kOurPage, json{{"id", i}, {"cmd", "local_seal"}, {"args", {{"text", "t"}}}}.dump(),
                      [replies](std::string text) { replies->push_back(json::parse(text)); });
  EXPECT_TRUE(replies->empty()) << "nothing answers before the keyring";
  keyring->release();
  ASSERT_EQ(replies->size(), 3u);
  EXPECT_EQ(keyring->stores, 1) << "one key made, not three";
  auto key = VaultKey::from_text(keyring->items.at("local-key"));
  ASSERT_TRUE(key);
  // Every reply opens with the single stored key, so all three seals used the same key.
  for (const auto& r : *replies) EXPECT_EQ(open(*key, r["value"]["sealed"].get<std::string>()), "t");
}
