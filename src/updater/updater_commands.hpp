#pragma once
// The updater's commands, rows of the command table under the shell's group
// names (the shell hands the shell commands it does not answer itself to the
// dispatcher):
//
//   "updater|check" {}                    -> null, or {rid, version, currentVersion, date, body}
//   "updater|download_and_install" {rid}  -> null once installed; "updater://download" events
//                                            while it runs; a text when it fails
//
// The updater of this process is set up once from the compiled-in
// configuration (configure_updater); until then both commands are refused.
#include <filesystem>
#include <memory>
#include <optional>

#include "config/app_context.hpp"
#include "lib/command.hpp"
#include "updater/updater_service.hpp"

namespace zeft::updater {

inline constexpr const char* not_set_up_text = "the updater is not set up in this process";

// Takes the updater's settings of the compiled-in configuration; the desktop
// shell calls it at start. The running program's folder and version are
// taken on the first command.
void configure_updater(const config::UpdaterSettings& settings);

// Puts a ready service in place (tests); nullptr returns to "not set up".
void use_updater_service(std::unique_ptr<UpdaterService> service);

Outcome updater_check_command(const Call& call);
Outcome updater_download_and_install_command(const Call& call);

// What process control's restart must start: after an install in this process
// the new executable (the running file is gone by then, so /proc/self/exe
// would start the old version again); otherwise nothing.
std::optional<std::filesystem::path> installed_program();

}  // namespace zeft::updater
