// The program's command table: every command the UI (and `zeft-invoke`) can call.
//
// To add a command, add ONE row below, in the block of its subsystem:
//
//   {"plot_send", RunMode::pool, plot::plot_send_command, WorkerText::plot_send},
//
//  - name: the snake_case command name, matched exactly;
//  - run mode: sync (on the main thread, quick bodies only), task (runtime
//    thread, no blocking work) or pool (a thread of its own for blocking work:
//    devices, files, compiling, nesting);
//  - body: `Outcome name(const Call&)`, declared in the owning folder's header
//    (e.g. "plot/commands.hpp"); it reads its arguments with call.args in the
//    command's order (see lib/arguments.hpp) and returns reply(...) or reject(...);
//  - worker text: what the caller gets when the body throws (default: the
//    failure's description as a text).
//
// Only commands whose bodies exist belong here: a name without a row is
// answered "Command {} not found" by the bridge, which is what the UI expects
// of a command this build does not carry.
#include "lib/command_table.hpp"

#include "billing/open_billing_url.hpp"
#include "diagnostics/diagnostics_log.hpp"
#include "lib/shell_info.hpp"
#include "nesting/nest_commands.hpp"
#include "plot/driver_packs.hpp"
#include "plot/plot_commands.hpp"
#include "support/credentials.hpp"
#include "support/support_commands.hpp"
#include "trace/trace_commands.hpp"
#include "transport/print/print_commands.hpp"
#include "updater/updater_commands.hpp"

namespace zeft {

CommandTable production_command_table() {
  return CommandTable{
      // application shell
      {"shell_info", RunMode::sync, shell_info_command},
      // service client, account and support
      {"diagnostics_log", RunMode::sync, diagnostics::diagnostics_log_command},
      // The keychain answers over the session bus (and may have to be started
      // first): never on the main thread, whose loop draws the window.
      {"credentials_load", RunMode::pool, support::credentials_load_command},
      {"credentials_save", RunMode::pool, support::credentials_save_command},
      {"credentials_clear", RunMode::pool, support::credentials_clear_command},
      {"open_vendor_page", RunMode::sync, support::open_vendor_page_command},
      {"open_anydesk", RunMode::sync, support::open_anydesk_command},
      {"remote_support_start", RunMode::task, support::remote_support_start_command},
      // shop pages
      {"open_billing_url", RunMode::sync, billing::open_billing_url_command},
      // plot service
      {"plot_drivers", RunMode::sync, plot::plot_drivers_command},
      {"plot_install_driver", RunMode::sync, plot::plot_install_driver_command},
      {"plot_preview", RunMode::pool, plot::plot_preview_command, WorkerText::plot_module},
      {"plot_send", RunMode::pool, plot::plot_send_command, WorkerText::plot_send},
      {"plot_calibrate", RunMode::pool, plot::plot_calibrate_command, WorkerText::plot_module},
      {"plot_test_square", RunMode::pool, plot::plot_test_square_command, WorkerText::send_task},
      {"plot_apply_calibration", RunMode::pool, plot::plot_apply_calibration_command, WorkerText::plot_module_stopped},
      // driver packs
      {"usb_seen", RunMode::task, plot::usb_seen_command},
      {"drivers_missing", RunMode::task, plot::drivers_missing_command},
      {"driver_pack_install", RunMode::task, plot::driver_pack_install_command},
      // devices and print queues
      {"plot_devices", RunMode::pool, transport::plot_devices_command},
      {"plot_unqueued", RunMode::pool, transport::plot_unqueued_command},
      {"plot_make_queue", RunMode::pool, transport::plot_make_queue_command},
      {"plot_default_printer", RunMode::pool, transport::plot_default_printer_command},
      {"plot_queue_state", RunMode::pool, transport::plot_queue_state_command},
      // the updater (shell group names, handed over by the shell)
      {"updater|check", RunMode::pool, updater::updater_check_command},
      {"updater|download_and_install", RunMode::pool, updater::updater_download_and_install_command},
      // nesting
      {"nest_parts", RunMode::pool, nesting::nest_parts_command, WorkerText::nesting},
      {"place_parts", RunMode::pool, nesting::place_parts_command, WorkerText::nesting},
      // photo tracing
      {"trace_image", RunMode::sync, trace::trace_image_command},
  };
}

}  // namespace zeft
