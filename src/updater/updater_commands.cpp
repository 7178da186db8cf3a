/*
 * Binds the two updater commands to one process-wide service behind a mutex. Settings are stored
 * first, the first command that needs the service builds it from them, and later commands share
 * it. A successful install records the new executable's path, which installed_program then
 * answers.
 */
#include "updater/updater_commands.hpp"

#include <mutex>

namespace zeft::updater {
namespace {

struct ProcessUpdater {
  std::mutex mutex;
  std::optional<config::UpdaterSettings> settings;
  std::shared_ptr<UpdaterService> service;
  std::optional<std::filesystem::path> installed;
};

ProcessUpdater& process_updater() {
  static ProcessUpdater instance;
  return instance;
}

// A failed build is answered but not stored, so the next command tries again. The returned
// shared_ptr keeps the service alive for a running command even if it is replaced meanwhile.
std::expected<std::shared_ptr<UpdaterService>, std::string> service_for(const Call& call) {
  auto& p = process_updater();
  std::lock_guard lock(p.mutex);
  if (!p.service && p.settings) {
    auto made = UpdaterService::for_running_program(*p.settings, call.app.version());
    if (!made) return std::unexpected(made.error());
    p.service = std::move(*made);
  }
  if (!p.service) return std::unexpected(std::string(not_set_up_text));
  return p.service;
}

}  // namespace

void configure_updater(const config::UpdaterSettings& settings) {
  auto& p = process_updater();
  std::lock_guard lock(p.mutex);
  p.settings = settings;
  // Makes the next command build a service from the new settings.
  p.service.reset();
}

void use_updater_service(std::unique_ptr<UpdaterService> service) {
  auto& p = process_updater();
  std::lock_guard lock(p.mutex);
  // Otherwise service_for would build a service from the old settings after a nullptr.
  p.settings.reset();
  p.service = std::move(service);
  p.installed.reset();
}

Outcome updater_check_command(const Call& call) {
  auto service = service_for(call);
  if (!service) return reject(service.error());
  auto found = (*service)->check();
  if (!found) return reject(found.error());
  return reply(std::move(*found));
}

Outcome updater_download_and_install_command(const Call& call) {
  auto rid = call.args.unsigned_integer("rid");
  if (!rid) return reject(rid.error());
  auto service = service_for(call);
  if (!service) return reject(service.error());
  auto done = (*service)->download_and_install(*rid, [&](const Json& event) {
    (void)call.app.emit(download_event_name, event);  // a lost progress event is no reason to fail
  });
  if (!done) return reject(done.error());
  // Locked only after the install, so a long download does not block other commands.
  auto& p = process_updater();
  std::lock_guard lock(p.mutex);
  p.installed = (*service)->program();
  return reply(std::move(*done));
}

std::optional<std::filesystem::path> installed_program() {
  auto& p = process_updater();
  std::lock_guard lock(p.mutex);
  return p.installed;
}

}  // namespace zeft::updater
