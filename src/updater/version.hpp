#pragma once
// Semantic versions ("1.0.76", "2.0.0-beta.2") as the update manifest and the
// signed packages carry them, ordered by semantic-version precedence.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zeft::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers; empty for a release
  // Build metadata ("+...") is accepted when parsing and ignored for ordering.

  // Precedence: numbers first, then a pre-release sorts before its release;
  // pre-release identifiers compare numerically when both are numbers,
  // numbers sort before words, and a shorter list sorts first when all shared
  // identifiers are equal.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; one leading "v" is tolerated. Numbers
// have no leading zeros; every identifier is [0-9A-Za-z-]+.
std::expected<Version, std::string> parse_version(std::string_view text);

// The dotted text form, with "-pre" when present.
std::string to_string(const Version& version);

}  // namespace zeft::updater
