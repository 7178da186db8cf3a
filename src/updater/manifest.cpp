/*
 * Turns the text of an update manifest into a checked record for one target, or into a message
 * naming the first thing wrong. The checks run from the outside in: JSON object, version, platform
 * table, the target's entry, then its fields. The record is filled after the last check, so
 * callers do not see a partial one. The target name is fixed when the program is compiled.
 */
#include "updater/manifest.hpp"

#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace zeft::updater {
namespace {

// A value of another type counts as absent: a numeric "version" is reported as missing, and
// numeric "notes" are dropped without an error.
std::optional<std::string> optional_text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool starts_with_https(std::string_view url) {
  if (url.size() < 8) return false;
  std::string scheme(url.substr(0, 8));
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "https://";
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view json_text, std::string_view target) {
  // The last argument turns a syntax error into a discarded value instead of an exception, so
  // empty or broken text ends in the error below.
  nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    return std::unexpected(std::string("the update manifest is not a JSON object"));
  }
  auto version_text = optional_text(j, "version");
  if (!version_text) return std::unexpected(std::string("the update manifest has no version"));
  auto version = parse_version(*version_text);
  if (!version) return std::unexpected(fmt::format("the update manifest's version is malformed: {}", version.error()));

  auto platforms = j.find("platforms");
  if (platforms == j.end() || !platforms->is_object()) {
    return std::unexpected(std::string("the update manifest has no platforms"));
  }
  auto entry = platforms->find(std::string(target));
  if (entry == platforms->end() || !entry->is_object()) {
    return std::unexpected(fmt::format("the update manifest has no package for {}", target));
  }
  auto url = optional_text(*entry, "url");
  auto signature = optional_text(*entry, "signature");
  if (!url || url->empty()) return std::unexpected(fmt::format("the update manifest's {} entry has no url", target));
  if (!signature || signature->empty()) {
    return std::unexpected(fmt::format("the update manifest's {} entry has no signature", target));
  }
  if (!starts_with_https(*url)) {
    return std::unexpected(fmt::format("the update package address is not HTTPS: {}", *url));
  }

  Manifest m;
  m.version = std::move(*version);
  m.version_text = std::move(*version_text);
  m.notes = optional_text(j, "notes");
  m.pub_date = optional_text(j, "pub_date");
  m.url = std::move(*url);
  m.signature = std::move(*signature);
  return m;
}

// Names the architecture the program was built for, not the machine's: a 32-bit x86 build on a
// 64-bit system asks for "linux-i686".
std::string current_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

}  // namespace zeft::updater
