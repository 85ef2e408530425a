/*
 * Implements the core Keyring on libsecret's asynchronous password calls, filing each secret under
 * two string attributes: the application and the item name. Every lookup, store or clear allocates
 * a Pending that carries the caller's callback through libsecret. The matching static completion
 * takes ownership of the Pending, turns the result or GError into a KeyringAnswer and calls the
 * callback once on each path.
 */
#include "platform/keyring.hpp"

#include <libsecret/secret.h>

#include <string>
#include <utility>

#include "util/owned.hpp"

namespace nuvo::platform {
namespace {

using secrets::KeyringAnswer;
using secrets::KeyringDone;

struct Pending {
  KeyringDone done;
};

// A null error or a null message still yields a failed answer, with the text "unknown error".
KeyringAnswer failed(GError* error) {
  KeyringAnswer answer;
  answer.reached = false;
  answer.error = error && error->message ? error->message : "unknown error";
  return answer;
}

class SecretServiceKeyring final : public secrets::Keyring {
 public:
  explicit SecretServiceKeyring(std::string_view application)
      : application_(application), schema_name_(std::string(application) + ".Secret") {
    // The name points into schema_name_'s buffer, so schema_ is valid only while that string is
    // left unchanged.
    schema_.name = schema_name_.c_str();
    schema_.flags = SECRET_SCHEMA_NONE;
    schema_.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema_.attributes[1] = {"item", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The entry with a null name ends libsecret's attribute list.
    schema_.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }

  void lookup(std::string_view item, KeyringDone done) override {
    auto attributes = attributes_for(item);
    secret_password_lookupv(&schema_, attributes.get(), nullptr, &on_lookup, new Pending{std::move(done)});
  }

  void store(std::string_view item, std::string_view label, std::string secret, KeyringDone done) override {
    auto attributes = attributes_for(item);
    std::string text(label);
    secret_password_storev(&schema_, attributes.get(), SECRET_COLLECTION_DEFAULT, text.c_str(), secret.c_str(), nullptr,
                           &on_stored, new Pending{std::move(done)});
    // libsecret has taken its own copy by now.
    std::fill(secret.begin(), secret.end(), '\0');
  }

  void clear(std::string_view item, KeyringDone done) override {
    auto attributes = attributes_for(item);
    secret_password_clearv(&schema_, attributes.get(), nullptr, &on_cleared, new Pending{std::move(done)});
  }

 private:
  Owned<GHashTable, g_hash_table_unref> attributes_for(std::string_view item) {
    // The table frees its own keys and values through g_free, so every insert passes freshly made
    // copies.
    Owned<GHashTable, g_hash_table_unref> table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("application"), g_strdup(application_.c_str()));
    // g_strndup is used because a string_view need not end in a NUL.
    g_hash_table_insert(table.get(), g_strdup("item"), g_strndup(item.data(), item.size()));
    return table;
  }

  static void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
    // Taking ownership first frees the Pending on every return path.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &error);
    if (error) {
      auto answer = failed(error);
      g_error_free(error);
      return pending->done(std::move(answer));
    }
    KeyringAnswer answer;
    // No error and a null secret means there is no such item: the answer is a default one with no
    // value, not a failure.
    if (secret) {
      answer.value = std::string(secret);
      secret_password_free(secret);
    }
    pending->done(std::move(answer));
  }

  static void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    // FALSE may come without a GError; failed() then reports "unknown error".
    if (!secret_password_store_finish(result, &error)) {
      auto answer = failed(error);
      if (error) g_error_free(error);
      return pending->done(std::move(answer));
    }
    // An empty answer means the secret was stored.
    pending->done({});
  }

  static void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete, which is what was wanted.
    secret_password_clear_finish(result, &error);
    if (error) {
      auto answer = failed(error);
      g_error_free(error);
      return pending->done(std::move(answer));
    }
    pending->done({});
  }

  std::string application_;
  std::string schema_name_;
  SecretSchema schema_{};
};

}  // namespace

std::shared_ptr<secrets::Keyring> secret_service_keyring(std::string_view application) {
  return std::make_shared<SecretServiceKeyring>(application);
}

}  // namespace nuvo::platform
