#include "billing/open_billing_url.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "test_support/direct_call.hpp"
#include "test_support/log_capture.hpp"
#include "test_support/xdg_open_stub.hpp"

using namespace zeft;

TEST(BillingUrl, RefusalsInTheirOrder) {
  const std::string host = "pay.example.ru";
  struct Case {
    std::string url;
    std::string text;
  };
  const std::string not_url = "ZEFT_BAD_INPUT: that is not a URL";
  for (const auto& c : std::vector<Case>{
           {"", not_url},
           {"pay.example.ru/checkout", not_url},
           {"https://pay.example.ru/a b", not_url},
           {"https://pay.example.ru\\@evil.example/", not_url},
           {"https://pay.example.ru/\x01", not_url},
           {"https://pay.example.ru/\n", not_url},
           {" https://pay.example.ru/", not_url},
           {"https://pay.example.ru:99999/", not_url},
           {"http://user:pw@pay.example.ru:8443/", "ZEFT_BAD_INPUT: only https pages can be opened"},
           {"javascript:alert(1)", "ZEFT_BAD_INPUT: only https pages can be opened"},
           {"https:pay.example.ru/checkout", not_url},
           {"file:///etc/passwd", "ZEFT_BAD_INPUT: only https pages can be opened"},
           {"https://user:pw@other.example:8443/", "ZEFT_BAD_INPUT: a payment page carries no credentials"},
           {"https://user:@pay.example.ru/", "ZEFT_BAD_INPUT: a payment page carries no credentials"},
           {"https://:pw@pay.example.ru/", "ZEFT_BAD_INPUT: a payment page carries no credentials"},
           {"https://pay.example.ru:8443/checkout", "ZEFT_BAD_INPUT: a payment page is on the standard port"},
           {"https:///checkout", "ZEFT_BAD_INPUT: that URL names no host"},
           {"https://evil.example/checkout",
            "ZEFT_BAD_INPUT: evil.example is not the ЮKassa payment page; this can only open pay.example.ru"},
           {"https://pay.example.ru.evil.example/",
            "ZEFT_BAD_INPUT: pay.example.ru.evil.example is not the ЮKassa payment page; this can only open pay.example.ru"},
           {"https://EVIL.example/", "ZEFT_BAD_INPUT: evil.example is not the ЮKassa payment page; this can only open pay.example.ru"},
       }) {
    auto r = billing::check_billing_url(c.url, host);
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error(), c.text) << c.url;
  }
}

TEST(BillingUrl, AcceptedAddressesAreReserialised) {
  const std::string host = "pay.example.ru";
  struct Case {
    std::string url;
    std::string opened;
  };
  for (const auto& c : std::vector<Case>{
           {"https://pay.example.ru/checkout?orderId=1&t=x", "https://pay.example.ru/checkout?orderId=1&t=x"},
           {"https://pay.example.ru:443/checkout", "https://pay.example.ru/checkout"},
           {"HTTPS://PAY.Example.RU/c", "https://pay.example.ru/c"},
           {"https://pay.example.ru", "https://pay.example.ru/"},
           {"https://pay.example.ru/a/../b?q=\"x\"", "https://pay.example.ru/b?q=%22x%22"},
       }) {
    auto r = billing::check_billing_url(c.url, host);
    ASSERT_TRUE(r) << c.url << ": " << r.error();
    EXPECT_EQ(r->address, c.opened);
    EXPECT_EQ(r->host, host);
  }
}

TEST(BillingUrl, CommandOpensTheCheckedAddressAndLogsOnlyTheHost) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  const std::string host(config::settings::billing_host);
  std::string upper = host;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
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
  auto missing = test::run_body(billing::open_billing_url_command, "open_billing_url", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `url` for command `open_billing_url`: command open_billing_url missing required key url");
  EXPECT_TRUE(xdg.opened(1, std::chrono::milliseconds(200)).empty());
  EXPECT_TRUE(log.records().empty());
}

TEST(BillingUrl, NoLauncher) {
  test::XdgOpenStub none(false);
  test::LogCapture log;
  auto r = test::run_body(billing::open_billing_url_command, "open_billing_url",
                          {{"url", "https://" + std::string(config::settings::billing_host) + "/"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ZEFT_INTERNAL: could not open a browser (No such file or directory)");
  EXPECT_TRUE(log.records().empty());
}
