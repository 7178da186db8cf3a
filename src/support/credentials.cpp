/*
 * Loads, saves and clears one email and password pair, kept as a single JSON string in one
 * keychain entry. Each command opens the entry and then runs one operation on it. Loading turns
 * keychain failures into a reply with null fields, while saving and clearing reject with the
 * keychain's text.
 */
#include "support/credentials.hpp"

#include <algorithm>

#include "support/keychain.hpp"

namespace zeft::support {

namespace {

Json remembered_login(bool supported, const std::optional<std::pair<std::string, std::string>>& login) {
  Json out = Json::object();
  out["supported"] = supported;
  out["email"] = login ? Json(login->first) : Json(nullptr);
  out["password"] = login ? Json(login->second) : Json(nullptr);
  return out;
}

}  // namespace

std::string remembered_login_secret(std::string_view email, std::string_view password) {
  // array() is needed here: a plain braced pair of strings would be read as an object with the
  // email as its key.
  return nlohmann::json::array({std::string(email), std::string(password)}).dump();
}

std::optional<std::pair<std::string, std::string>> parse_remembered_login(std::string_view secret) {
  // The JSON reader allows only blank, tab, line feed and carriage return
  // around values, refuses ill-formed UTF-8 and anything after the value.
  nlohmann::json value = nlohmann::json::parse(secret, nullptr, false);
  // With exceptions off, a parse error gives a discarded value. The size and type tests come
  // before get, which throws on a wrong type.
  if (value.is_discarded() || !value.is_array() || value.size() != 2 || !value[0].is_string() ||
      !value[1].is_string()) {
    return std::nullopt;
  }
  return std::make_pair(value[0].get<std::string>(), value[1].get<std::string>());
}

Outcome credentials_load_command(const Call&) {
  auto entry = remembered_login_entry();
  // A locked keyring or an absent entry still counts as supported; only the unavailable kind turns
  // it off.
  if (!entry) return reply(remembered_login(entry.error().kind != KeychainError::Kind::unavailable, std::nullopt));
  auto secret = entry->read();
  if (!secret) return reply(remembered_login(secret.error().kind != KeychainError::Kind::unavailable, std::nullopt));
  auto login = parse_remembered_login(*secret);
  // The parsed login holds its own copies, so the raw secret can be overwritten now.
  std::fill(secret->begin(), secret->end(), '\0');
  return reply(remembered_login(true, login));
}

Outcome credentials_save_command(const Call& call) {
  auto email = call.args.text("email");
  if (!email) return reject(email.error());
  auto password = call.args.text("password");
  if (!password) return reject(password.error());
  std::string secret = remembered_login_secret(*email, *password);
  auto entry = remembered_login_entry();
  if (!entry) return reject(entry.error().text);
  auto stored = entry->store(secret);
  // Overwritten before the result is looked at, so the failure path is covered as well.
  std::fill(secret.begin(), secret.end(), '\0');
  if (!stored) return reject(stored.error().text);
  return reply(nullptr);
}

Outcome credentials_clear_command(const Call&) {
  auto entry = remembered_login_entry();
  if (!entry) return reject(entry.error().text);
  auto removed = entry->remove();
  // An absent entry is already the wanted end state, so it counts as success.
  if (!removed && removed.error().kind != KeychainError::Kind::no_entry) return reject(removed.error().text);
  return reply(nullptr);
}

}  // namespace zeft::support
