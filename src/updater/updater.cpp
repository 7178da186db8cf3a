/*
 * Looks for a newer version, downloads its package and installs it only once its signature has
 * been verified. check asks the endpoints in turn and fills an Update from the manifest;
 * download_and_verify takes such a value and parses its version and signature afresh, together
 * with the configured key. download_and_install puts a temporary folder around that and hands the
 * verified package to install_package. The manifest's version is only a claim: the version in the
 * signed trusted comment must equal it and be newer than the running one.
 */
#include "updater/updater.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "lib/log.hpp"
#include "updater/minisign.hpp"

namespace zeft::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view log_target = "zeft_cutter_lib::updater";
// 1,048,576 bytes, for the manifest only, whose body is held in memory; the package has a limit of
// its own.
constexpr std::uint64_t manifest_limit_bytes = 1 << 20;

std::expected<Version, std::string> running_version(std::string_view text) {
  auto v = parse_version(text);
  if (!v) return std::unexpected(fmt::format("the running version is malformed: {}", v.error()));
  return v;
}

// The version that the signed trusted comment binds, checked against the
// offer and the running version.
std::expected<void, std::string> check_signed_version(const Signature& signature, const Version& offered,
                                                      const Version& current) {
  auto field = trusted_comment_field(signature.trusted_comment, "version");
  if (!field) return std::unexpected(std::string("the update signature does not name the package's version"));
  auto signed_version = parse_version(*field);
  if (!signed_version) {
    return std::unexpected(fmt::format("the update signature names a malformed version: {}", signed_version.error()));
  }
  // Without this, an older package with a genuine signature could be passed off under a newer
  // number: a package signed as 1.1.0 is refused when 1.2.0 was offered.
  if (*signed_version != offered) {
    return std::unexpected(fmt::format("the signed package is version {}, not the offered {}",
                                       to_string(*signed_version), to_string(offered)));
  }
  // The comparison is strict, so reinstalling the running version is refused like a downgrade:
  // signed 1.0.77 over running 1.0.77 fails.
  if (!(*signed_version > current)) {
    return std::unexpected(fmt::format("the signed package version {} is not newer than the running {}",
                                       to_string(*signed_version), to_string(current)));
  }
  return {};
}

}  // namespace

nlohmann::ordered_json to_json(const Update& update) {
  nlohmann::ordered_json j;
  j["version"] = update.version;
  j["currentVersion"] = update.current_version;
  // A missing value becomes null, so the key is present either way. Both branches are wrapped
  // because the conditional needs one common type.
  j["date"] = update.date ? nlohmann::ordered_json(*update.date) : nlohmann::ordered_json(nullptr);
  j["body"] = update.notes ? nlohmann::ordered_json(*update.notes) : nlohmann::ordered_json(nullptr);
  return j;
}

nlohmann::ordered_json to_json(const DownloadEvent& event) {
  nlohmann::ordered_json j;
  switch (event.kind) {
    case DownloadEvent::Kind::started:
      j["event"] = "Started";
      // Indexing turns the absent "data" into an object. The finished event never does this and so
      // has no "data" key.
      j["data"]["contentLength"] =
          event.content_length ? nlohmann::ordered_json(*event.content_length) : nlohmann::ordered_json(nullptr);
      break;
    case DownloadEvent::Kind::progress:
      j["event"] = "Progress";
      j["data"]["chunkLength"] = event.chunk_length;
      break;
    case DownloadEvent::Kind::finished:
      j["event"] = "Finished";
      break;
  }
  return j;
}

std::expected<std::optional<Update>, std::string> check(const UpdaterConfig& config,
                                                        std::string_view current_version) {
  auto current = running_version(current_version);
  if (!current) return std::unexpected(current.error());
  if (config.endpoints.empty()) return std::unexpected(std::string("no update address is configured"));

  HttpsOptions options = config.https;
  options.max_bytes = manifest_limit_bytes;
  // Gives the check a time limit even when none is configured; the package download uses the
  // configured value unchanged.
  if (options.total_timeout_s <= 0) options.total_timeout_s = 60;

  // Keeps only the latest failure, the earlier ones being in the log. As an empty endpoint list
  // was refused above, the end of the loop is reached only after a failure has set this.
  std::string last_error;
  for (const auto& endpoint : config.endpoints) {
    auto response = https_get(endpoint, options);
    if (!response) {
      last_error = response.error();
      log::warn(log_target, "update check at {} failed: {}", endpoint, last_error);
      continue;
    }
    // An empty optional is a success meaning that there is nothing to install. It ends the search,
    // so the remaining endpoints are not asked.
    if (response->status == 204) return std::optional<Update>{};
    if (response->status != 200) {
      last_error = fmt::format("the update server answered HTTP {} for {}", response->status, endpoint);
      log::warn(log_target, "{}", last_error);
      continue;
    }
    auto manifest = parse_manifest(response->body, config.target);
    if (!manifest) {
      last_error = manifest.error();
      log::warn(log_target, "update check at {} failed: {}", endpoint, last_error);
      continue;
    }
    // The first endpoint with a usable manifest decides, even if it has nothing newer; later ones
    // serve only as fallbacks for failures.
    if (!(manifest->version > *current)) return std::optional<Update>{};
    Update update;
    update.version = manifest->version_text;
    update.current_version = std::string(current_version);
    update.notes = manifest->notes;
    update.date = manifest->pub_date;
    update.url = manifest->url;
    update.signature = manifest->signature;
    log::info(log_target, "update {} is on offer (running {})", update.version, current_version);
    return std::optional<Update>{std::move(update)};
  }
  return std::unexpected(last_error);
}

std::expected<fs::path, std::string> download_and_verify(const UpdaterConfig& config, const Update& update,
                                                         std::string_view current_version, const fs::path& folder,
                                                         const DownloadListener& listener) {
  auto current = running_version(current_version);
  if (!current) return std::unexpected(current.error());
  auto offered = parse_version(update.version);
  if (!offered) return std::unexpected(fmt::format("the offered version is malformed: {}", offered.error()));
  auto key = parse_public_key_setting(config.pubkey);
  if (!key) return std::unexpected(key.error());
  auto signature = parse_signature(update.signature);
  if (!signature) return std::unexpected(signature.error());
  // Refuse before downloading what cannot pass; everything is checked again
  // once the bytes are here and the trusted comment is verified.
  if (signature->key_id != key->key_id) {
    return std::unexpected(std::string("the update was signed with a different key than this program trusts"));
  }
  if (auto bound = check_signed_version(*signature, *offered, *current); !bound) return std::unexpected(bound.error());

  fs::path package = folder / "update-package";
  std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(package.c_str(), "wb"), &std::fclose);
  if (!out) {
    return std::unexpected(fmt::format("the update cannot be saved to {}: {}", package.string(), std::strerror(errno)));
  }
  // Whatever refuses the download removes what was written of it.
  struct RemoveUnlessKept {
    // A reference, so package must be declared before this guard and outlive it.
    const fs::path& path;
    bool keep = false;
    ~RemoveUnlessKept() {
      std::error_code ec;
      if (!keep) fs::remove(path, ec);
    }
  } written{package};
  // No package is larger: a larger answer, announced or arriving, is refused.
  HttpsOptions options = config.https;
  // Configuration can lower the package limit but not raise it; zero also ends up as the full
  // limit.
  if (options.max_bytes == 0 || options.max_bytes > package_limit_bytes) options.max_bytes = package_limit_bytes;
  std::optional<std::uint64_t> announced;
  std::uint64_t received = 0;
  BodySink sink;
  sink.on_start = [&](std::optional<std::uint64_t> size) {
    // Stays empty when no size was given, and the completeness test after the download is then
    // skipped.
    announced = size;
    if (listener) listener(DownloadEvent{DownloadEvent::Kind::started, size, 0});
  };
  sink.on_data = [&](std::string_view piece) -> std::optional<std::string> {
    if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size()) {
      return fmt::format("the update cannot be saved to {}: {}", package.string(), std::strerror(errno));
    }
    // Counted only after the whole piece was accepted by fwrite, since this total is later
    // compared with the announced size.
    received += piece.size();
    if (listener) listener(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, piece.size()});
    return std::nullopt;
  };
  log::info(log_target, "downloading update {} from {}", update.version, update.url);
  auto status = https_get_streamed(update.url, options, sink);
  // Closing writes out what is still buffered, so a full disk may show only here. It must happen
  // before verify_file opens the file by its path, and release keeps the pointer from closing it a
  // second time. The result is judged after the transfer's own errors, which explain more.
  bool flushed = std::fclose(out.release()) == 0;
  if (!status) return std::unexpected(fmt::format("the update could not be downloaded: {}", status.error()));
  if (*status != 200) return std::unexpected(fmt::format("the update could not be downloaded: HTTP {}", *status));
  if (!flushed) return std::unexpected(fmt::format("the update cannot be saved to {}", package.string()));
  // With 1,000 bytes announced and 900 received, this names the real cause instead of leaving a
  // signature mismatch to report.
  if (announced && *announced != received) {
    return std::unexpected(
        fmt::format("the update download is incomplete: {} of {} bytes", received, *announced));
  }
  // Tells the listener that the bytes have arrived, not that they were accepted: verification
  // comes next and can still refuse the package.
  if (listener) listener(DownloadEvent{DownloadEvent::Kind::finished, std::nullopt, 0});

  // Reads the package back from disk, so the bytes checked are those stored under the path that is
  // returned.
  if (auto verified = verify_file(*key, *signature, package); !verified) return std::unexpected(verified.error());
  if (auto bound = check_signed_version(*signature, *offered, *current); !bound) return std::unexpected(bound.error());
  log::info(log_target, "update {} downloaded and verified ({} bytes)", update.version, received);
  // Has to be set before returning, because the guard's destructor runs on the way out and would
  // delete the verified package.
  written.keep = true;
  return package;
}

std::expected<fs::path, std::string> download_and_install(const UpdaterConfig& config, const Update& update,
                                                          std::string_view current_version,
                                                          const InstallTarget& target,
                                                          const DownloadListener& listener) {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // name of the folder created.
  std::string pattern = (fs::temp_directory_path() / "zeft-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    return std::unexpected(fmt::format("no temporary folder for the update: {}", std::strerror(errno)));
  }
  fs::path folder = pattern;
  // Wrapped in a lambda so that success and failure both come back to the cleanup below.
  // Installing has to happen inside it, since the package lies in the folder about to be removed.
  auto result = [&]() -> std::expected<fs::path, std::string> {
    auto package = download_and_verify(config, update, current_version, folder, listener);
    if (!package) return std::unexpected(package.error());
    return install_package(*package, target);
  }();
  std::error_code ec;
  // The error code keeps a failed cleanup from throwing; it does not change the result of the
  // installation.
  fs::remove_all(folder, ec);
  if (!result) log::warn(log_target, "update {} was not installed: {}", update.version, result.error());
  return result;
}

}  // namespace zeft::updater
