/*
 * Tests the address check alone against a JSON table of cases, then the whole command with a
 * stubbed launcher and a captured log. The stub and the capture are set up before the command
 * runs, so that the opened addresses and log records can be compared afterwards. The failure tests
 * also expect an empty log.
 */
#include "billing/open_billing_url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "config/build_settings.hpp"
#include "test_support/direct_call.hpp"
#include "test_support/log_capture.hpp"
#include "test_support/xdg_open_stub.hpp"

using namespace zeft;

// The table the window's own check reads too (ui/foundation/shell.test.ts).
nlohmann::json billing_url_cases() {
  std::ifstream in(std::string(ZEFT_TEST_FIXTURES) + "/billing_urls.json");
  // A file that could not be opened makes parse throw, so the test fails instead of running
  // without cases.
  return nlohmann::json::parse(in);
}

TEST(BillingUrl, RefusalsInTheirOrder) {
  const auto cases = billing_url_cases();
  const std::string host = cases["host"];
  // With an empty list the loop would pass without checking anything.
  ASSERT_FALSE(cases["refused"].empty());
  for (const auto& c : cases["refused"]) {
    const std::string url = c["url"];
    auto r = billing::check_billing_url(url, host);
    ASSERT_FALSE(r) << url;
    // The exact text tells which check refused the URL, and so pins the order of the checks.
    EXPECT_EQ(r.error(), c["refusal"].get<std::string>()) << url;
  }
}

TEST(BillingUrl, AcceptedAddressesAreReserialised) {
  const auto cases = billing_url_cases();
  const std::string host = cases["host"];
  ASSERT_FALSE(cases["opened"].empty());
  for (const auto& c : cases["opened"]) {
    const std::string url = c["url"];
    auto r = billing::check_billing_url(url, host);
    ASSERT_TRUE(r) << url << ": " << r.error();
    EXPECT_EQ(r->address, c["address"].get<std::string>()) << url;
    EXPECT_EQ(r->host, host);
  }
}

TEST(BillingUrl, CommandOpensTheCheckedAddressAndLogsOnlyTheHost) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  const std::string host(config::settings::billing_host);
  std::string upper = host;
  // toupper is undefined for negative char values, hence the cast to unsigned char first.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The upper-case host and the :443 must both be normalised away, while the query with its token
  // reaches the browser but not the log.
  auto outcome = test::run_body(billing::open_billing_url_command, "open_billing_url",
                                {{"url", "https://" + upper + ":443/checkout/payments?orderId=secret-token"}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, nullptr);
  EXPECT_EQ(xdg.opened(), std::vector<std::string>{"https://" + host + "/checkout/payments?orderId=secret-token"});
  EXPECT_EQ(log.records(), std::vector<std::string>{"[zeft_cutter_lib::billing][INFO] opened billing page at " + host});
}

TEST(BillingUrl, CommandRefusalsOpenNothing) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  auto bad = test::run_body(billing::open_billing_url_command, "open_billing_url", {{"url", "https://evil.example/"}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().get<std::string>().starts_with("ZEFT_BAD_INPUT: evil.example is not the ЮKassa payment page"));
  // A missing key fails while the argument is read, before the URL check, so the error has no
  // ZEFT_BAD_INPUT prefix.
  auto missing = test::run_body(billing::open_billing_url_command, "open_billing_url", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `url` for command `open_billing_url`: command open_billing_url missing required key url");
  EXPECT_TRUE(xdg.opened(1, std::chrono::milliseconds(200)).empty());
  EXPECT_TRUE(log.records().empty());
}

TEST(BillingUrl, NoLauncher) {
  test::XdgOpenStub none(false);
  test::LogCapture log;
  // This address passes the check, so the error comes from the launch and is handed on unchanged.
  auto r = test::run_body(billing::open_billing_url_command, "open_billing_url",
                          {{"url", "https://" + std::string(config::settings::billing_host) + "/"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ZEFT_INTERNAL: could not open a browser (No such file or directory)");
  EXPECT_TRUE(log.records().empty());
}
