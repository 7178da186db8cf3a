#pragma once
// The program's own updater: check the configured manifest, download and
// verify the package for this machine, install it and relaunch.
//
//   check               -> the update on offer, if it is newer than the running version
//   download_and_verify -> the package on disk, its minisign signature verified
//                          against the compiled-in public key and the version
//                          that the signature binds checked
//   install_package     -> (installer.hpp) the program folder replaced
//   relaunch            -> (relaunch.hpp) the new program started in place of this one
//
// Every step answers a text on failure, written for the operator's eyes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/https_get.hpp"
#include "updater/installer.hpp"
#include "updater/manifest.hpp"

namespace zeft::updater {

// The updater as the compiled-in configuration sets it up.
// The largest update package the program downloads (512 MiB).
inline constexpr std::uint64_t package_limit_bytes = std::uint64_t{512} * 1024 * 1024;

struct UpdaterConfig {
  std::vector<std::string> endpoints;   // HTTPS addresses of "latest.json", asked in order
  std::string pubkey;                   // minisign public key: its two-line text Base64-encoded into one line
  std::string target = current_target();
  HttpsOptions https;
};

// An update on offer.
struct Update {
  std::string version;                // as the manifest writes it
  std::string current_version;        // the running version
  std::optional<std::string> notes;   // release notes
  std::optional<std::string> date;    // publication date as given
  std::string url;                    // the package
  std::string signature;              // its signature, as the manifest gives it
};

// {"version", "currentVersion", "date", "body"} (absent values null): the form
// the user interface reads.
nlohmann::ordered_json to_json(const Update& update);

// Asks the endpoints in order until one answers. Nothing when the manifest
// offers no version newer than `current_version` or the server answers
// 204 No Content; a text when every endpoint failed (the last failure).
std::expected<std::optional<Update>, std::string> check(const UpdaterConfig& config,
                                                        std::string_view current_version);

// Events of a download, in order: one `started`, any number of `progress`,
// one `finished` once every byte has arrived (before the signature check).
struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started: the size the server announced
  std::uint64_t chunk_length = 0;               // progress: bytes since the last event
};
// {"event": "Started", "data": {"contentLength": N|null}}, {"event": "Progress",
// "data": {"chunkLength": N}}, {"event": "Finished"}.
nlohmann::ordered_json to_json(const DownloadEvent& event);
using DownloadListener = std::function<void(const DownloadEvent&)>;

// Downloads the package into `folder` and verifies it: the signature must come
// from the configured key, and its trusted comment must carry "version:X" with
// X the offered version and newer than `current_version`, so that an older
// signed package cannot be passed off as a newer one. An answer past
// package_limit_bytes (announced or arriving) is refused; a refused download
// leaves nothing in `folder`. Answers the package's path.
std::expected<std::filesystem::path, std::string> download_and_verify(const UpdaterConfig& config,
                                                                      const Update& update,
                                                                      std::string_view current_version,
                                                                      const std::filesystem::path& folder,
                                                                      const DownloadListener& listener);

// download_and_verify into a temporary folder, then install_package; the
// temporary folder is removed in every case. Answers the new executable's path.
std::expected<std::filesystem::path, std::string> download_and_install(const UpdaterConfig& config,
                                                                       const Update& update,
                                                                       std::string_view current_version,
                                                                       const InstallTarget& target,
                                                                       const DownloadListener& listener);

}  // namespace zeft::updater
