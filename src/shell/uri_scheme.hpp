#pragma once
// The program's own URI scheme: zeft://localhost/<path> serves the embedded
// user interface, each response with the content security policy as a header.
#include <string_view>

#include <webkit2/webkit2.h>

#include "config/app_context.hpp"

namespace zeft::shell {

inline constexpr std::string_view scheme = "zeft";
inline constexpr std::string_view origin_prefix = "zeft://localhost/";

// Registers the scheme on the web context; `context` outlives the web context.
void register_ui_scheme(WebKitWebContext* web_context, const config::AppContext& context);

// True for an address of our own pages.
bool is_own_page(std::string_view uri);

}  // namespace zeft::shell
