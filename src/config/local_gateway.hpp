#pragma once
// The gateway of one run: ZEFT_LOCAL_GATEWAY may point this run of the program
// at a service on this computer (the local stand-in `make run` starts). Only a
// loopback http or https address that names a port is honoured; it then takes
// the configured gateway's place in the policy's connect-src and is handed to
// the page. Nothing else (a file, an argument, the page) can move the gateway.
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.hpp"

namespace zeft::config {

inline constexpr char local_gateway_variable[] = "ZEFT_LOCAL_GATEWAY";

struct LocalGateway {
  std::string origin;  // "http://127.0.0.1:54321": what the policy admits (with its ws/wss form)
  std::string url;     // the base address the page uses: the origin and any path, without a trailing "/"
};

// The honoured form of a value, or nullopt when it may not replace the service:
// not http(s), a host other than 127.0.0.1, [::1] or localhost, no port,
// credentials, a query or a fragment.
std::optional<LocalGateway> parse_local_gateway(std::string_view value);

// Applies the variable's value (nullptr: unset, nothing happens) to a freshly
// built context: an honoured value replaces the gateway in connect-src and sets
// `local_gateway_url`, with the Warn "gateway replaced for this run by <origin>";
// any other value changes nothing and logs Warn
// "ZEFT_LOCAL_GATEWAY ignored: only a loopback address may replace the service".
void apply_local_gateway(AppContext& context, const char* value);

// The page script the shell injects before any of the page's own when the
// context carries a local gateway: it defines window.__zeftLocalGateway as
// this text, which no later script can change or remove.
std::string local_gateway_script(std::string_view url);

}  // namespace zeft::config
