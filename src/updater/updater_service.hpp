#pragma once
// The updater as the desktop shell offers it to the page: its "updater" group
// and what process control's relaunch must start. Holds the updates found by
// checks under numbers ("rid") until the page asks for one to be installed.
//
//   "updater|check" {}                        -> check(): null or {rid, version, currentVersion, date, body}
//   "updater|download_and_install" {rid}      -> download_and_install(rid, emit): null once installed;
//        while it runs, `emit` gets the "updater://download" events (see to_json(DownloadEvent))
//   "process|restart" {}                      -> relaunch(program(), args): after an install,
//        program() is the new executable (the running file is gone by then,
//        so /proc/self/exe would start the old version again)
//
// Check and install may run on worker threads; one install runs at a time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "config/app_context.hpp"
#include "lib/json.hpp"
#include "updater/updater.hpp"

namespace zeft::updater {

inline constexpr std::string_view download_event_name = "updater://download";

// The updater's settings of the compiled-in configuration, as the updater uses them.
UpdaterConfig updater_config(const config::UpdaterSettings& settings, std::string_view current_version);

class UpdaterService {
 public:
  UpdaterService(UpdaterConfig config, std::string current_version, InstallTarget target);

  // For the running program: its folder and file from /proc/self/exe.
  static std::expected<std::unique_ptr<UpdaterService>, std::string> for_running_program(
      const config::UpdaterSettings& settings, std::string current_version);

  std::expected<Json, std::string> check();
  std::expected<Json, std::string> download_and_install(
      std::uint64_t rid, const std::function<void(const Json& event)>& emit);

  // The executable a relaunch must start: the installed one after an install,
  // else the running program's file.
  std::filesystem::path program() const;

 private:
  UpdaterConfig config_;
  std::string current_version_;
  InstallTarget target_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Update> found_;  // by rid; the newest few
  std::uint64_t next_rid_ = 1;
  bool installing_ = false;
  std::filesystem::path program_;
};

}  // namespace zeft::updater
