/*
 * Turns version text into a Version, orders versions and writes them back as text. parse_version
 * cuts the text from the outside in, and the pieces go through split and then the character checks
 * or parse_number; the first bad piece ends the parse with a message that quotes the whole text.
 * The ordering leans on what the parser enforces: compare_identifier can judge numbers by their
 * length because a parsed Version holds no numeric identifier with a leading zero.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace zeft::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// The digit check comes first, so from_chars can then fail only on range: 18446744073709551615
// still fits, while 99999999999999999999 is refused as too large.
std::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view text) {
  if (!is_digits(part)) return std::unexpected(fmt::format("invalid version \"{}\": \"{}\" is not a number", text, part));
  if (part.size() > 1 && part.front() == '0') {
    return std::unexpected(fmt::format("invalid version \"{}\": \"{}\" has a leading zero", text, part));
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return std::unexpected(fmt::format("invalid version \"{}\": \"{}\" is too large", text, part));
  }
  return value;
}

// Empty pieces are kept so that callers can refuse them: "a..b" gives "a", "" and "b", and an
// empty text gives one empty piece. The pieces are views into the caller's text and must not
// outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Numbers are compared as digit strings, so no integer type limits their length: "2" sorts before
// "11" by size, and "11" before "12" by character.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  }
  return a.pre.size() <=> b.pre.size();
}

std::expected<Version, std::string> parse_version(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  // Build metadata is cut off before the search for a dash because it may hold one itself: in
  // "1.0.0+a-b" the dash must not start a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto id : split(rest.substr(plus + 1), '.')) {
      if (!is_identifier(id)) return std::unexpected(fmt::format("invalid version \"{}\": bad build metadata", text));
    }
    rest = rest.substr(0, plus);
  }
  std::string_view pre;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    // Without this check "1.0.0-" would pass as the release 1.0.0, since an empty pre means
    // further down that there is no pre-release.
    if (pre.empty()) return std::unexpected(fmt::format("invalid version \"{}\": empty pre-release", text));
  }
  auto numbers = split(rest, '.');
  if (numbers.size() != 3) {
    return std::unexpected(fmt::format("invalid version \"{}\": expected MAJOR.MINOR.PATCH", text));
  }
  Version v;
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = parse_number(numbers[i], text);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (!is_identifier(id)) return std::unexpected(fmt::format("invalid version \"{}\": bad pre-release", text));
      // Only all-digit identifiers are held to this: "0" and "01a" pass, "01" does not.
      if (is_digits(id) && id.size() > 1 && id.front() == '0') {
        return std::unexpected(fmt::format("invalid version \"{}\": \"{}\" has a leading zero", text, id));
      }
      v.pre.emplace_back(id);
    }
  }
  return v;
}

std::string to_string(const Version& version) {
  std::string s = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
  for (std::size_t i = 0; i < version.pre.size(); ++i) {
    s += (i == 0 ? '-' : '.');
    s += version.pre[i];
  }
  return s;
}

}  // namespace zeft::updater
