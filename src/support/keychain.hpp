#pragma once
// The keychain layer over the Secret Service (libsecret): one generic secret
// named by (service, account). The remembered sign-in is the entry with the
// application identifier as service and "remembered-login" as account.
// Nothing here logs, and a secret is never written anywhere but the service.
#include <expected>
#include <string>
#include <string_view>

namespace zeft::support {

inline constexpr std::string_view remembered_login_account = "remembered-login";

struct KeychainError {
  enum class Kind {
    no_entry,     // the item does not exist
    unavailable,  // no Secret Service answers (no session bus, nothing owns the name)
    no_access,    // the service answered but refused: locked, denied, prompt dismissed
    failure,      // any other failure of the platform
  };
  Kind kind;
  std::string text;  // "Couldn't access platform secure storage: {}" or "Platform secure storage failure: {}"
};

class KeychainEntry {
 public:
  KeychainEntry(std::string service, std::string account) : service_(std::move(service)), account_(std::move(account)) {}

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }

  // Creates the item or replaces its secret.
  std::expected<void, KeychainError> store(std::string_view secret) const;
  // The stored secret; Kind::no_entry when there is none.
  std::expected<std::string, KeychainError> read() const;
  // Deletes the item; Kind::no_entry when there was none.
  std::expected<void, KeychainError> remove() const;

 private:
  std::string service_;
  std::string account_;
};

// Opens the entry of the remembered sign-in. Opening touches nothing; every
// failure shows in the operations.
std::expected<KeychainEntry, KeychainError> remembered_login_entry();

}  // namespace zeft::support
