/*
 * Stores, reads and removes one secret through libsecret, addressed by its service and account
 * attributes. Each operation first checks that the session bus can be reached, then makes one
 * blocking call and turns its outcome into a KeychainError or a value. GLib errors are sorted into
 * kinds in one place, which also frees them. The kinds matter to callers, which treat a missing
 * service and a missing entry differently from other failures.
 */
#include "support/keychain.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "config/build_settings.hpp"

namespace zeft::support {

namespace {

// The static lives as long as the program, so the returned pointer stays valid. The entry with a
// null name ends the attribute list.
const SecretSchema* schema() {
  // The attributes secret-tool and other Secret Service clients use for a
  // generic password; the schema name is not matched.
  static const SecretSchema s = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

KeychainError access_error(KeychainError::Kind kind, std::string_view why) {
  return KeychainError{kind, fmt::format("Couldn't access platform secure storage: {}", why)};
}

KeychainError platform_error(std::string_view why) {
  return KeychainError{KeychainError::Kind::failure, fmt::format("Platform secure storage failure: {}", why)};
}

// Sorts a failure of the Secret Service into the layer's kinds; frees it.
KeychainError from_gerror(GError* error) {
  // The message is copied because the error is freed before this function returns.
  std::string why = error && error->message ? error->message : "unknown error";
  KeychainError out = platform_error(why);
  if (error) {
    // Error codes are numbered per domain, so a code means something only together with its
    // domain. These ones say that the service could not be reached or started.
    if (error->domain == G_DBUS_ERROR &&
        (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
         error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
         error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED || error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED ||
         error->code == G_DBUS_ERROR_SPAWN_FAILED || error->code == G_DBUS_ERROR_SPAWN_SERVICE_INVALID ||
         error->code == G_DBUS_ERROR_DISCONNECTED)) {
      out = access_error(KeychainError::Kind::unavailable, why);
    } else if ((error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) ||
               (error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_ACCESS_DENIED) ||
               (error->domain == G_IO_ERROR &&
                (error->code == G_IO_ERROR_CANCELLED || error->code == G_IO_ERROR_PERMISSION_DENIED))) {
      // A cancelled operation counts as refused access, not as a platform failure.
      out = access_error(KeychainError::Kind::no_access, why);
    }
    g_error_free(error);
  }
  return out;
}

// The session bus must be reachable before libsecret is asked anything; a
// missing bus means there is no Secret Service here at all.
std::expected<void, KeychainError> session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::string why = error && error->message ? error->message : "no session bus";
    if (error) g_error_free(error);
    return std::unexpected(access_error(KeychainError::Kind::unavailable, why));
  }
  // Only reachability was being tested, so the reference is given back at once.
  g_object_unref(bus);
  return {};
}

}  // namespace

std::expected<void, KeychainError> KeychainEntry::store(std::string_view secret) const {
  if (auto bus = session_bus(); !bus) return std::unexpected(bus.error());
  // For account "remembered-login" and service "app" the label is "remembered-login (app)". It is
  // for people to read; lookups go by the attributes.
  std::string label = fmt::format("{} ({})", account_, service_);
  // A string_view need not end in a zero byte, and libsecret takes a C string.
  std::string text(secret);
  GError* error = nullptr;
  // The attribute pairs end with a null. read and remove must pass the same two names and values,
  // or they would not find this item; storing again under them replaces the secret.
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr,
                                           &error, "service", service_.c_str(), "account", account_.c_str(), nullptr);
  // Do not leave a copy of the secret in freed memory.
  std::fill(text.begin(), text.end(), '\0');
  // from_gerror takes over the error and frees it, so it must not be used after this.
  if (!ok) return std::unexpected(from_gerror(error));
  return {};
}

std::expected<std::string, KeychainError> KeychainEntry::read() const {
  if (auto bus = session_bus(); !bus) return std::unexpected(bus.error());
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                                              account_.c_str(), nullptr);
  // A null result can mean a failure or no item, so the error is tested first; null without an
  // error means that nothing matched.
  if (error) {
    if (secret) secret_password_free(secret);
    return std::unexpected(from_gerror(error));
  }
  if (!secret) return std::unexpected(KeychainError{KeychainError::Kind::no_entry, "No matching entry found in secure storage"});
  std::string out(secret);
  // libsecret's own free function clears the memory before releasing it, so a plain g_free would
  // not do the same.
  secret_password_free(secret);
  return out;
}

std::expected<void, KeychainError> KeychainEntry::remove() const {
  if (auto bus = session_bus(); !bus) return std::unexpected(bus.error());
  GError* error = nullptr;
  gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                                                account_.c_str(), nullptr);
  // As in read, false without an error means that there was nothing to delete.
  if (error) return std::unexpected(from_gerror(error));
  if (!removed) return std::unexpected(KeychainError{KeychainError::Kind::no_entry, "No matching entry found in secure storage"});
  return {};
}

std::expected<KeychainEntry, KeychainError> remembered_login_entry() {
  // Only the two names are put together here, so a missing service first shows when the entry is
  // used.
  return KeychainEntry(std::string(config::settings::app_identifier), std::string(remembered_login_account));
}

}  // namespace zeft::support
