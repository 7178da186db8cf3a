#include "support/support_commands.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "test_support/direct_call.hpp"
#include "test_support/log_capture.hpp"
#include "test_support/xdg_open_stub.hpp"

using namespace zeft;
namespace settings = zeft::config::settings;

TEST(VendorPage, EachKnownMakerOpensItsPageAndIsLogged) {
  struct Case {
    const char* id;
    std::string_view page;
  };
  for (auto c : {Case{"graphtec", settings::vendor_page_graphtec}, Case{"roland", settings::vendor_page_roland},
                 Case{"summa", settings::vendor_page_summa}, Case{"mimaki", settings::vendor_page_mimaki},
                 Case{"gcc", settings::vendor_page_gcc}}) {
    // Made anew for each maker, so the comparisons below see one page and one log line, not those
    // of earlier rounds.
    test::XdgOpenStub xdg;
    test::LogCapture log;
    auto outcome = test::run_body(support::open_vendor_page_command, "open_vendor_page", {{"id", c.id}});
    ASSERT_TRUE(outcome) << c.id << ": " << outcome.error();
    EXPECT_EQ(*outcome, nullptr);
    EXPECT_EQ(xdg.opened(), std::vector<std::string>{std::string(c.page)}) << c.id;
    // The capture strips the date and time, which leaves a fixed text to compare.
    EXPECT_EQ(log.records(),
              std::vector<std::string>{"[zeft_cutter_lib::support][INFO] opened the driver page for " + std::string(c.id)});
  }
}

TEST(VendorPage, UnknownIdsAreNotFoundExactlyAsSent) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  // Near misses of real ids (capitals, outer blanks, a trailing line feed), an unlisted maker, the
  // empty id and one with quotes. The last shows that the message repeats the id without escaping
  // it.
  for (std::string id : {"Graphtec", " summa", "skycut", "", "gcc ", "ROLAND", "mimaki\n", "\"q\""}) {
    auto outcome = test::run_body(support::open_vendor_page_command, "open_vendor_page", {{"id", id}});
    ASSERT_FALSE(outcome) << id;
    EXPECT_EQ(outcome.error(), "ZEFT_NOT_FOUND: no driver page for \"" + id + "\"");
  }
  // Checked once after the loop, as a launch or log line caused by any of the ids would still show
  // here.
  EXPECT_TRUE(xdg.opened(1, std::chrono::milliseconds(200)).empty());
  EXPECT_TRUE(log.records().empty());
}

TEST(VendorPage, ArgumentRefusals) {
  // An absent key and a value of the wrong type are both refused while the argument is read,
  // before the table is searched.
  auto missing = test::run_body(support::open_vendor_page_command, "open_vendor_page", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `id` for command `open_vendor_page`: command open_vendor_page missing required key id");
  auto number = test::run_body(support::open_vendor_page_command, "open_vendor_page", {{"id", 5}});
  ASSERT_FALSE(number);
  // Only the start is compared for the wrong type; the missing key above is checked to the last
  // character.
  EXPECT_TRUE(number.error().get<std::string>().starts_with("invalid args `id` for command `open_vendor_page`: "));
}

TEST(BrowserPages, NoLauncherRejectsWithTheSystemReasonAndLogsNothing) {
  // With false the stub provides no launcher, so opening fails and its text must come through
  // unchanged from both commands.
  test::XdgOpenStub none(false);
  test::LogCapture log;
  const std::string text = "ZEFT_INTERNAL: could not open a browser (No such file or directory)";
  auto vendor = test::run_body(support::open_vendor_page_command, "open_vendor_page", {{"id", "summa"}});
  ASSERT_FALSE(vendor);
  EXPECT_EQ(vendor.error(), text);
  auto anydesk = test::run_body(support::open_anydesk_command, "open_anydesk");
  ASSERT_FALSE(anydesk);
  EXPECT_EQ(anydesk.error(), text);
  EXPECT_TRUE(log.records().empty());
}

TEST(BrowserPages, AnyDeskPage) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  // This command never reads its arguments, so an extra key does not make it fail.
  auto outcome = test::run_body(support::open_anydesk_command, "open_anydesk", {{"ignored", true}});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, nullptr);
  EXPECT_EQ(xdg.opened(), std::vector<std::string>{std::string(settings::anydesk_page)});
  EXPECT_EQ(log.records(), std::vector<std::string>{"[zeft_cutter_lib::support][INFO] opened the AnyDesk download page"});
}

TEST(RemoteSupport, AlwaysUnavailableStartsAndLogsNothing) {
  test::XdgOpenStub xdg;
  test::LogCapture log;
  // The second round shows that the refusal does not depend on an earlier call.
  for (int i = 0; i < 2; ++i) {
    auto outcome = test::run_body(support::remote_support_start_command, "remote_support_start");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "ZEFT_UNAVAILABLE: built-in remote access is Windows only");
  }
  EXPECT_TRUE(xdg.opened(1, std::chrono::milliseconds(200)).empty());
  EXPECT_TRUE(log.records().empty());
}
