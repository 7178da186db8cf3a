/*
 * Parses an absolute URL into its parts and writes them back as text. parse_url reads the scheme,
 * then either takes the opaque branch or cuts off the authority, fragment and query in that order,
 * leaving the path. Parts are normalised as they are stored: scheme and host in lower case,
 * default port dropped, bytes percent-encoded and, outside opaque URLs, dot segments removed.
 * serialize therefore only has to join them.
 */
#include "lib/url.hpp"

#include <charconv>
#include <vector>

namespace zeft {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Also feeds is_special: a scheme added here must then be written with "//" and gets a path of at
// least "/".
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) { return default_port(scheme).has_value() || scheme == "file"; }

// Percent-encodes bytes outside printable ASCII and those in `extra`.
std::string encoded(std::string_view text, std::string_view extra) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps c >> 4 within the hex table: byte 0xE9 gives hex[14] and hex[9], "%E9". No
  // caller lists "%" in extra, so text that is already encoded is not encoded twice.
  for (unsigned char c : text) {
    if (c >= 0x80 || extra.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Removes "." and ".." segments of an absolute path.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  // Starts after the leading slash, which the path must have. "/a/b/../c" keeps a and b, drops b
  // at "..", adds c and gives "/a/c".
  std::size_t pos = 1;
  bool trailing_slash = false;
  // With <=, a path ending in "/" yields one last empty segment, which keeps its final slash:
  // "/a/" stays "/a/".
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    std::string_view seg = path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    bool last = next == std::string_view::npos;
    if (seg == "." || seg == "%2e" || seg == "%2E") {
      trailing_slash = last;
    } else if (seg == ".." || seg == ".%2e" || seg == "%2e." || seg == "%2e%2e" || seg == ".%2E" || seg == "%2E." ||
               seg == "%2E%2E") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!kept.empty()) kept.pop_back();
      // A dot segment at the end leaves a folder, so "/a/b/.." becomes "/a/" and not "/a".
      trailing_slash = last;
    } else {
      kept.push_back(seg);
      trailing_slash = false;
    }
    if (last) break;
    pos = next + 1;
  }
  std::string out;
  for (auto seg : kept) {
    out.push_back('/');
    out.append(seg);
  }
  if (out.empty() || trailing_slash) out.push_back('/');
  return out;
}

}  // namespace

std::expected<Url, std::string> parse_url(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return std::unexpected("blank or control character");
    if (c == '\\') return std::unexpected("backslash");
  }
  std::size_t colon = text.find(':');
  // A colon that was found proves the text is not empty before text[0] is read.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) return std::unexpected("no scheme");
  Url url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::unexpected("bad scheme");
    url.scheme.push_back(lower(c));
  }
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    // "mailto:x", "javascript:..." have an opaque path and no host; the
    // schemes with a host must write "//".
    if (is_special(url.scheme)) return std::unexpected("no authority");
    // The fragment is cut off before the query, because a "?" after "#" belongs to the fragment.
    std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
      url.fragment = encoded(rest.substr(hash + 1), "\"<>`");
      rest = rest.substr(0, hash);
    }
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
      url.query = encoded(rest.substr(question + 1), "\"<>");
      rest = rest.substr(0, question);
    }
    url.path = encoded(rest, "");
    // Tells serialize to write no "//" or host.
    url.opaque = true;
    return url;
  }
  rest.remove_prefix(2);

  std::size_t auth_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, auth_end);
  rest = auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);

  // The last "@" ends the user info, and an earlier one is encoded as part of it: "a@b@h" gives
  // the user "a%40b" and the host "h".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    std::size_t sep = userinfo.find(':');
    url.username = encoded(userinfo.substr(0, sep), "@/");
    if (sep != std::string_view::npos) url.password = encoded(userinfo.substr(sep + 1), "@/");
  }

  std::string_view host = authority;
  std::string_view port;
  // Brackets are handled first, so the colons inside the literal are not taken for the port
  // separator: "[::1]:8080" gives the host "[::1]" and the port "8080".
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("unclosed IPv6 literal");
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("text after the IPv6 literal");
      port = after.substr(1);
    }
    for (char c : host.substr(1, host.size() - 2)) {
      if (!is_digit(c) && !(lower(c) >= 'a' && lower(c) <= 'f') && c != ':' && c != '.') {
        return std::unexpected("bad IPv6 literal");
      }
    }
  } else if (auto pc = authority.find(':'); pc != std::string_view::npos) {
    // Splits at the first colon, so "h:1:2" leaves "1:2" as the port, which fails the port check.
    host = authority.substr(0, pc);
    port = authority.substr(pc + 1);
  }
  if (host.empty() && (!port.empty() || url.has_credentials())) return std::unexpected("credentials or port without a host");
  if (!host.empty() && host.front() != '[') {
    for (char c : host) {
      if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_') return std::unexpected("bad host");
    }
  }
  for (char c : host) url.host.push_back(lower(c));

  // A colon with nothing after it counts as no port.
  if (!port.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end test refuses "80x". The range test must
    // precede the cast to 16 bits, which would turn 65616 into 80.
    if (ec != std::errc{} || end != port.data() + port.size() || value > 65535) return std::unexpected("bad port");
    auto def = default_port(url.scheme);
    if (!def || *def != value) url.port = static_cast<std::uint16_t>(value);
  }

  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = encoded(rest.substr(hash + 1), "\"<>`");
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    // A single quote becomes "%27" only under the special schemes.
    url.query = encoded(rest.substr(question + 1), is_special(url.scheme) ? "\"<>'" : "\"<>");
    rest = rest.substr(0, question);
  }
  std::string path = encoded(rest, "\"<>`{}");
  if (!path.empty() || is_special(url.scheme)) path = without_dot_segments(path.empty() ? "/" : path);
  url.path = std::move(path);
  return url;
}

std::string Url::serialize() const {
  if (opaque) {
    std::string out = scheme + ":" + path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
  }
  std::string out = scheme + "://";
  if (has_credentials()) {
    out += username;
    // An empty password is left out together with its colon.
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
  // An empty query or fragment that is present still writes its "?" or "#"; an absent one writes
  // nothing.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace zeft
