#pragma once
// open_billing_url: opens the payment provider's checkout page, and nothing
// else, in the default browser. The address must be a plain https URL on the
// one configured checkout host (standard port, no credentials, no blanks,
// backslashes or control characters); the checked, re-serialised address is
// what gets opened. The log names only the host, since the address can carry
// payment tokens.
#include <expected>
#include <string>
#include <string_view>

#include "lib/command.hpp"

namespace zeft::billing {

inline constexpr std::string_view log_target = "zeft_cutter_lib::billing";

struct CheckedBillingUrl {
  std::string address;  // re-serialised, what is handed to the browser
  std::string host;     // lower case
};

// The checks in their order; the first failure's "ZEFT_BAD_INPUT: ..." text.
std::expected<CheckedBillingUrl, std::string> check_billing_url(std::string_view url, std::string_view allowed_host);

// url text -> null, or a coded text.
Outcome open_billing_url_command(const Call& call);

}  // namespace zeft::billing
