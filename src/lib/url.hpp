#pragma once
// A strict parser of absolute "scheme://authority/path?query#fragment"
// addresses (and "scheme:opaque" ones of schemes without a host) and their
// canonical serialisation. It refuses text with blanks,
// backslashes or control characters, and hosts outside letters, digits, "-",
// "." and "_" (or a bracketed IPv6 literal); scheme and host come out in lower
// case, a port equal to the scheme's default is dropped, and bytes outside
// ASCII in path, query and fragment are percent-encoded.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zeft {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // as written (percent-escapes kept)
  std::string password;
  std::string host;      // lower case; empty when the authority names none
  std::optional<std::uint16_t> port;  // absent, or not the scheme's default
  std::string path;      // "/" at least for http(s), ws(s)
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"
  bool opaque = false;   // "scheme:path" without "//" (not for http(s), ws(s), ftp, file)

  bool has_credentials() const { return !username.empty() || !password.empty(); }
  std::string serialize() const;
};

// Fails with a short description (not shown to users as is).
std::expected<Url, std::string> parse_url(std::string_view text);

}  // namespace zeft
