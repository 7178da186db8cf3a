/*
 * Connects the command table to the plot functions. The bodies that take arguments read them one
 * at a time and reject with the first reading error, so the work starts only once they have all
 * been read. The work itself is done by the called functions, and their expected results become a
 * reject or a reply here.
 */
#include "plot/plot_commands.hpp"

#include "plot/driver_catalogue.hpp"
#include "plot/install_driver.hpp"
#include "plot/plot_calibration.hpp"
#include "plot/plot_preview.hpp"
#include "plot/plot_send.hpp"
#include "plot_json/job_json.hpp"

namespace zeft::plot {

namespace {

// Takes the result by value so that the Json can be moved into the reply instead of copied.
Outcome answer(std::expected<Json, CommandError> result) {
  if (!result) return reject(result.error());
  return reply(std::move(*result));
}

}  // namespace

// The list starts as an array, so an empty catalogue answers [] and not null.
Outcome plot_drivers_command(const Call& call) {
  Json list = Json::array();
  for (const auto& entry : load_driver_catalogue(call.app)) list.push_back(entry.summary());
  return reply(std::move(list));
}

// `toml` is read before `trusted`, so a call with both wrong is answered with the error for
// `toml`.
Outcome plot_install_driver_command(const Call& call) {
  auto toml = call.args.text("toml");
  if (!toml) return reject(toml.error());
  auto trusted = call.args.boolean("trusted");
  if (!trusted) return reject(trusted.error());
  return answer(install_driver(call.app, *toml, *trusted));
}

Outcome plot_preview_command(const Call& call) {
  auto job = call.args.record<plotter::PlotJob>("job", plotter::json::read_plot_job);
  if (!job) return reject(job.error());
  return answer(plot_preview(call.app, *job));
}

}  // namespace zeft::plot

namespace zeft::plot {

// The digest has two layers: the outer expected tells whether the argument could be read, the
// inner optional whether a digest was given. Without one the send still goes ahead, with its
// digest check skipped.
Outcome plot_send_command(const Call& call) {
  auto job = call.args.record<plotter::PlotJob>("job", plotter::json::read_plot_job);
  if (!job) return reject(job.error());
  auto device = call.args.record<plotter::PlotDevice>("device", plotter::json::read_plot_device);
  if (!device) return reject(device.error());
  auto expected = call.args.optional_text("expectSha256");
  if (!expected) return reject(expected.error());
  auto sent = plot_send(call.app, *job, *device, *expected);
  if (!sent) return reject(sent.error());
  return reply(plotter::json::to_json(*sent));
}

}  // namespace zeft::plot

namespace zeft::plot {

namespace {

// Shared by the calibration and test figure commands; T needs a to_json overload in plotter::json.
template <class T>
Outcome send_answer(const std::expected<T, CommandError>& sent) {
  if (!sent) return reject(sent.error());
  return reply(plotter::json::to_json(*sent));
}

}  // namespace

Outcome plot_calibrate_command(const Call& call) {
  auto id = call.args.text("driverId");
  if (!id) return reject(id.error());
  auto blank = call.args.record<plotter::Blank>("blank", plotter::json::read_blank);
  if (!blank) return reject(blank.error());
  auto device = call.args.record<plotter::PlotDevice>("device", plotter::json::read_plot_device);
  if (!device) return reject(device.error());
  return send_answer(plot_calibrate(call.app, *id, *blank, *device));
}

Outcome plot_test_square_command(const Call& call) {
  auto id = call.args.text("driverId");
  if (!id) return reject(id.error());
  auto blank = call.args.record<plotter::Blank>("blank", plotter::json::read_blank);
  if (!blank) return reject(blank.error());
  auto device = call.args.record<plotter::PlotDevice>("device", plotter::json::read_plot_device);
  if (!device) return reject(device.error());
  auto machine =
      call.args.optional_record<plotter::MachineJobSettings>("machine", plotter::json::read_machine_job_settings);
  if (!machine) return reject(machine.error());
  // `machine` is an expected around an optional: an unreadable value has been rejected above,
  // while an absent one becomes default-constructed settings.
  return send_answer(plot_test_square(call.app, *id, *blank, *device, machine->value_or(plotter::MachineJobSettings{})));
}

Outcome plot_apply_calibration_command(const Call& call) {
  auto record = call.args.record<plotter::CalibrationRecord>("record", plotter::json::read_calibration_record);
  if (!record) return reject(record.error());
  auto notes = plot_apply_calibration(call.app, *record);
  if (!notes) return reject(notes.error());
  // The notes are the whole reply, as a Json made straight from the list.
  return reply(Json(*notes));
}

}  // namespace zeft::plot
