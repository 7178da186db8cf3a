#pragma once
// The remembered sign-in: credentials_load, credentials_save and
// credentials_clear over the keychain entry "remembered-login". The secret is
// the compact JSON array [email, password]. None of the three logs anything.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/command.hpp"

namespace zeft::support {

// The stored secret of a remembered login: ["email","password"], compact.
std::string remembered_login_secret(std::string_view email, std::string_view password);

// The two strings of a stored secret, when it is exactly a JSON array of two
// strings (white space allowed around the values); otherwise none.
std::optional<std::pair<std::string, std::string>> parse_remembered_login(std::string_view secret);

// {"supported", "email", "password"}; never rejects. supported is false only
// when no Secret Service answers.
Outcome credentials_load_command(const Call& call);
// email text, password text -> null, or the keychain's text.
Outcome credentials_save_command(const Call& call);
// -> null (also when nothing was stored), or the keychain's text.
Outcome credentials_clear_command(const Call& call);

}  // namespace zeft::support
