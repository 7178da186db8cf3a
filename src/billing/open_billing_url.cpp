/*
 * Checks a billing address against one allowed host and hands it to the browser. The command goes
 * through argument, check and launch, and each stage returns its own error before the next starts,
 * so the log line is written only after a launch that reported success. The browser gets the
 * re-serialised address, not the caller's text.
 */
#include "billing/open_billing_url.hpp"

#include <fmt/format.h>

#include "config/build_settings.hpp"
#include "lib/log.hpp"
#include "lib/open_in_browser.hpp"
#include "lib/url.hpp"

namespace zeft::billing {

std::expected<CheckedBillingUrl, std::string> check_billing_url(std::string_view text, std::string_view allowed_host) {
  auto url = parse_url(text);
  if (!url) return std::unexpected(std::string("ZEFT_BAD_INPUT: that is not a URL"));
  if (url->scheme != "https") return std::unexpected(std::string("ZEFT_BAD_INPUT: only https pages can be opened"));
  if (url->has_credentials()) return std::unexpected(std::string("ZEFT_BAD_INPUT: a payment page carries no credentials"));
  // An explicit :443 still passes, because the parsed URL then holds no port.
  if (url->port) return std::unexpected(std::string("ZEFT_BAD_INPUT: a payment page is on the standard port"));
  if (url->host.empty()) return std::unexpected(std::string("ZEFT_BAD_INPUT: that URL names no host"));
  // The whole host must match, so a subdomain of the allowed host is refused too.
  if (url->host != allowed_host) {
    return std::unexpected(fmt::format("ZEFT_BAD_INPUT: {} is not the ЮKassa payment page; this can only open {}",
                                       url->host, allowed_host));
  }
  return CheckedBillingUrl{url->serialize(), url->host};
}

Outcome open_billing_url_command(const Call& call) {
  auto text = call.args.text("url");
  if (!text) return reject(text.error());
  auto checked = check_billing_url(*text, config::settings::billing_host);
  if (!checked) return reject(checked.error());
  if (auto opened = open_in_browser(checked->address); !opened) return reject(opened.error());
  log::info(log_target, "opened billing page at {}", checked->host);
  return reply(nullptr);
}

}  // namespace zeft::billing
