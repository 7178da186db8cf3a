#pragma once
// open_in_browser: hands an address to xdg-open (found on PATH) as its one
// argument, without a shell, and returns at once; the launcher is not waited
// for, and a background thread reaps it when it ends. The only failure is a
// launcher that cannot be started:
//   "ZEFT_INTERNAL: could not open a browser (<system reason>)"
#include <expected>
#include <string>
#include <string_view>

namespace zeft {

std::expected<void, std::string> open_in_browser(std::string_view address);

}  // namespace zeft
