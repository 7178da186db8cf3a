#pragma once
// Support commands: open_vendor_page (the driver page of one of five plotter
// makers), open_anydesk (the remote-desk program's download page) and
// remote_support_start (built-in remote access, which this platform lacks).
// Pages open through open_in_browser; successes are logged under
// zeft_cutter_lib::support.
#include <optional>
#include <string_view>

#include "lib/command.hpp"

namespace zeft::support {

inline constexpr std::string_view log_target = "zeft_cutter_lib::support";

// The driver page of a maker id ("graphtec", "roland", "summa", "mimaki",
// "gcc"; exact, case-sensitive), or none.
std::optional<std::string_view> vendor_page(std::string_view id);

// id text -> null; "ZEFT_NOT_FOUND: no driver page for \"{id}\"" or the browser text.
Outcome open_vendor_page_command(const Call& call);
// -> null, or the browser text.
Outcome open_anydesk_command(const Call& call);
// Always "ZEFT_UNAVAILABLE: built-in remote access is Windows only"; starts and logs nothing.
Outcome remote_support_start_command(const Call& call);

}  // namespace zeft::support
