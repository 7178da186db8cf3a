/*
 * Runs checks and installs for the page and remembers found updates under numbers, so that an
 * install request carries a number and no address or signature. A check stores its result in
 * found_, an install copies it out, and a success points program_ at the new executable. The mutex
 * guards this state but is not held while the network or the installer works.
 */
#include "updater/updater_service.hpp"

#include <fmt/format.h>

namespace zeft::updater {
namespace {

constexpr std::size_t kept_updates = 16;

}  // namespace

UpdaterConfig updater_config(const config::UpdaterSettings& settings, std::string_view current_version) {
  UpdaterConfig c;
  c.endpoints = settings.endpoints;
  c.pubkey = settings.pubkey;
  c.https.user_agent = fmt::format("ZEFT Software/{}", current_version);
  return c;
}

// program_ reads target_, not the moved-from parameter, which relies on target_ being declared
// before program_ in the class.
UpdaterService::UpdaterService(UpdaterConfig config, std::string current_version, InstallTarget target)
    : config_(std::move(config)),
      current_version_(std::move(current_version)),
      target_(std::move(target)),
      program_(target_.dir / target_.program_name) {}

std::expected<std::unique_ptr<UpdaterService>, std::string> UpdaterService::for_running_program(
    const config::UpdaterSettings& settings, std::string current_version) {
  auto target = running_install_target();
  if (!target) return std::unexpected(target.error());
  // Must come before the next line, which moves current_version away.
  auto config = updater_config(settings, current_version);
  return std::make_unique<UpdaterService>(std::move(config), std::move(current_version), std::move(*target));
}

std::expected<Json, std::string> UpdaterService::check() {
  auto found = updater::check(config_, current_version_);
  if (!found) return std::unexpected(found.error());
  if (!*found) return Json(nullptr);
  std::lock_guard lock(mutex_);
  std::uint64_t rid = next_rid_++;
  Json reply = Json::object();
  reply["rid"] = rid;
  Json shown = to_json(**found);  // version, currentVersion, date, body
  for (auto& [key, value] : shown.items()) reply[key] = value;
  // Numbers grow and the map is sorted by them, so begin() is the oldest: storing rid 17 drops rid
  // 1.
  found_.emplace(rid, std::move(**found));
  while (found_.size() > kept_updates) found_.erase(found_.begin());
  return reply;
}

std::expected<Json, std::string> UpdaterService::download_and_install(
    std::uint64_t rid, const std::function<void(const Json& event)>& emit) {
  Update update;
  {
    std::lock_guard lock(mutex_);
    auto it = found_.find(rid);
    if (it == found_.end()) return std::unexpected(fmt::format("no update {} to install; check for updates again", rid));
    if (installing_) return std::unexpected(std::string("an update is already being installed"));
    // Set under the same lock as the test above, so two calls cannot both pass it.
    installing_ = true;
    // A copy, because checks during the download may evict the entry.
    update = it->second;
  }
  auto installed = updater::download_and_install(config_, update, current_version_, target_,
                                                 [&](const DownloadEvent& e) {
                                                   if (emit) emit(to_json(e));
                                                 });
  std::lock_guard lock(mutex_);
  // Cleared on failure too; the entry is not removed, so the same rid can be tried again.
  installing_ = false;
  if (!installed) return std::unexpected(installed.error());
  program_ = *installed;
  return Json(nullptr);
}

std::filesystem::path UpdaterService::program() const {
  std::lock_guard lock(mutex_);
  return program_;
}

}  // namespace zeft::updater
