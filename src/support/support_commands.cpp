/*
 * Opens fixed support pages in the browser and refuses built-in remote access. Page addresses come
 * from the build settings; a caller can supply only a maker id, which is looked up in a table, so
 * no address from a call reaches the browser.
 */
#include "support/support_commands.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "config/build_settings.hpp"
#include "lib/log.hpp"
#include "lib/open_in_browser.hpp"

namespace zeft::support {

std::optional<std::string_view> vendor_page(std::string_view id) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> pages{{
      {"graphtec", config::settings::vendor_page_graphtec},
      {"roland", config::settings::vendor_page_roland},
      {"summa", config::settings::vendor_page_summa},
      {"mimaki", config::settings::vendor_page_mimaki},
      {"gcc", config::settings::vendor_page_gcc},
  }};
  for (const auto& [maker, page] : pages) {
    // The whole id is compared: "gcc" matches, but "gcc " and "GCC" run through the table and give
    // none.
    if (maker == id) return page;
  }
  return std::nullopt;
}

Outcome open_vendor_page_command(const Call& call) {
  auto id = call.args.text("id");
  if (!id) return reject(id.error());
  auto page = vendor_page(*id);
  if (!page) return reject(fmt::format("ZEFT_NOT_FOUND: no driver page for \"{}\"", *id));
  // A launch failure returns here, so the log line below is written only once the page was opened.
  if (auto opened = open_in_browser(*page); !opened) return reject(opened.error());
  log::info(log_target, "opened the driver page for {}", *id);
  return reply(nullptr);
}

Outcome open_anydesk_command(const Call&) {
  if (auto opened = open_in_browser(config::settings::anydesk_page); !opened) return reject(opened.error());
  log::info(log_target, "opened the AnyDesk download page");
  return reply(nullptr);
}

Outcome remote_support_start_command(const Call&) {
  return reject("ZEFT_UNAVAILABLE: built-in remote access is Windows only");
}

}  // namespace zeft::support
