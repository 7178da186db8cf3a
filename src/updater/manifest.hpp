#pragma once
// The update manifest, "latest.json":
//
//   {
//     "version": "1.0.77",
//     "notes": "What changed",                      (optional)
//     "pub_date": "2026-12-01T10:00:00Z",           (optional)
//     "platforms": {
//       "linux-x86_64": { "url": "https://.../zeft-1.0.77.tar.gz",
//                         "signature": "<the package's minisign signature, Base64 of its text>" }
//     }
//   }
//
// Every installed copy asks the same address; the entry for this machine is
// picked by its target name ("linux-" followed by the processor architecture).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "updater/version.hpp"

namespace zeft::updater {

struct Manifest {
  Version version;
  std::string version_text;          // as the manifest wrote it
  std::optional<std::string> notes;  // release notes
  std::optional<std::string> pub_date;
  std::string url;        // the package for this target, always https://
  std::string signature;  // the package's minisign signature as given
};

// Reads a manifest and picks the entry of `target`. Refuses malformed JSON, a
// missing or malformed version, a missing target entry and a package address
// that is not HTTPS.
std::expected<Manifest, std::string> parse_manifest(std::string_view json_text, std::string_view target);

// This build's target name, e.g. "linux-x86_64" or "linux-aarch64".
std::string current_target();

}  // namespace zeft::updater
