#include "config/local_gateway.hpp"

#include <algorithm>

#include "config/build_settings.hpp"
#include "lib/json.hpp"
#include "lib/log.hpp"
#include "lib/url.hpp"

namespace zeft::config {

namespace {

constexpr std::string_view target = "zeft_cutter_lib";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the authority as written ends in ":<digits>" (the parser drops a
// port equal to the scheme's default, so the written text decides).
bool names_port(std::string_view text) {
  auto start = text.find("://");
  if (start == std::string_view::npos) return false;
  std::string_view authority = text.substr(start + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == authority.size()) return false;
  if (auto bracket = authority.rfind(']'); bracket != std::string_view::npos && bracket > colon) return false;
  std::string_view digits = authority.substr(colon + 1);
  return std::all_of(digits.begin(), digits.end(), is_digit);
}

bool is_loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "[::1]" || host == "localhost"; }

}  // namespace

std::optional<LocalGateway> parse_local_gateway(std::string_view value) {
  auto url = parse_url(value);
  if (!url || url->opaque) return std::nullopt;
  if (url->scheme != "http" && url->scheme != "https") return std::nullopt;
  if (!is_loopback_host(url->host) || !names_port(value)) return std::nullopt;
  if (url->port && *url->port == 0) return std::nullopt;
  if (url->has_credentials() || url->query || url->fragment) return std::nullopt;

  LocalGateway out;
  out.origin = url->scheme + "://" + url->host;
  if (url->port) out.origin += ":" + std::to_string(*url->port);
  std::string path = url->path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  out.url = out.origin + path;
  return out;
}

void apply_local_gateway(AppContext& context, const char* value) {
  if (value == nullptr) return;
  auto gateway = parse_local_gateway(value);
  if (!gateway) {
    log::warn(target, "ZEFT_LOCAL_GATEWAY ignored: only a loopback address may replace the service");
    return;
  }
  const std::string configured(settings::gateway_authority);
  const bool secure = gateway->origin.starts_with("https://");
  const std::string socket_origin = (secure ? "wss" : "ws") + gateway->origin.substr(gateway->origin.find(':'));
  for (auto& directive : context.policy.directives) {
    if (directive.name != "connect-src") continue;
    std::vector<std::string> sources;
    bool placed = false;
    for (const auto& source : directive.sources) {
      if (source == "https://" + configured || source == "wss://" + configured) {
        if (!placed) {
          sources.push_back(gateway->origin);
          sources.push_back(socket_origin);
          placed = true;
        }
        continue;
      }
      sources.push_back(source);
    }
    if (!placed) {
      sources.push_back(gateway->origin);
      sources.push_back(socket_origin);
    }
    directive.sources = std::move(sources);
  }
  context.local_gateway_url = gateway->url;
  log::warn(target, "gateway replaced for this run by {}", gateway->origin);
}

std::string local_gateway_script(std::string_view url) {
  return "Object.defineProperty(window, \"__zeftLocalGateway\", {value: " +
         Json(std::string(url)).dump(-1, ' ', true, Json::error_handler_t::replace) +
         ", writable: false, configurable: false, enumerable: false});";
}

}  // namespace zeft::config
