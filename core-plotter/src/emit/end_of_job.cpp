/*
 * Writes what surrounds the cuts: the opening text that puts the machine into its language, and
 * the motions after the last cut. The end of the job begins with a lift, then either stops there,
 * adds a warning, or runs the driver's steps in their listed order. Steps share the emitter's
 * head, so one that changes a single axis keeps the other where the previous step left it. A step
 * that cannot be carried out ends the sequence with an error.
 */
#include "emit/end_of_job.hpp"

#include <fmt/format.h>

#include "driver/command_text.hpp"
#include "emit/emit_cuts.hpp"
#include "transform/cut_order.hpp"
#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

// The views point into function statics, so they stay valid after the return. Anything other than
// summa_hpgl gets the DMPL switch.
std::string_view emulation_switch(Emulation emulation) {
  static const std::string hpgl = "\x1b;@:\r\nSET EMULATION = HPGL.\r\nEND.\r\n";
  static const std::string dmpl = "\x1b;@:\r\nSET EMULATION = DMPL.\r\nEND.\r\n";
  return emulation == Emulation::summa_hpgl ? hpgl : dmpl;
}

namespace {

const char* kMachineOwnedDefault =
    "This machine decides for itself where the film stops and whether the head returns. Nothing "
    "is sent for it.";
const char* kPlaceholder =
    "The job ends with the blade up and nothing else: the film is not advanced and the head is "
    "not returned. Both are modelled and deliberately not armed — advancing and homing are "
    "opposite motions on the same axis of a roll cutter, and no vendor documents what `PG`, "
    "`AF`, `AH` or `!PG` feeds. Tear the film by hand as usual.";

}  // namespace

// An empty result means success. On an error, the statements and warnings added by earlier steps
// stay in place; nothing is rolled back.
std::optional<PlotError> emit_end_of_job(Emitter& emitter, const PlotJob& job,
                                         const std::vector<ToolGroup>& groups,
                                         bool tool_selection, std::vector<PlotWarning>& warnings) {
  const Driver& driver = emitter.driver();
  const EndOfJob& eoj = driver.end_of_job;
  const Axis feed = emitter.feed();
  const Axis across = feed == 0 ? 1 : 0;

  // Comes before the early returns, so every way out of this function leaves the blade lifted.
  emitter.pen_up_to(emitter.head());  // closing lift where the last cut ended
  if (job.settings.stop_at_end) return std::nullopt;
  if (eoj.owner == EndOfJobOwner::machine) {
    push_plot_warning(warnings, PlotWarning{PlotWarningCode::END_OF_JOB_MACHINE_OWNED,
                                            eoj.note.empty() ? kMachineOwnedDefault : eoj.note,
                                            driver.id});
    return std::nullopt;
  }
  if (eoj.steps.empty()) {
    push_plot_warning(warnings,
                      PlotWarning{PlotWarningCode::END_OF_JOB_PLACEHOLDER, kPlaceholder, driver.id});
    return std::nullopt;
  }
  // Taken from the cut groups and not from the head, so an earlier homing step does not shift
  // where parking or the advance ends.
  const std::int64_t job_end = max_along_axis(groups, feed, 0);
  for (const EndStep& step : eoj.steps) {
    switch (step.step) {
      // The closing lift above has already done this.
      case EndStepKind::lift_tool:
        break;
      // Only the across coordinate goes to zero; the feed coordinate is kept, so the film stays
      // put.
      case EndStepKind::home_carriage: {
        PlotterPoint p = emitter.head();
        p[across] = 0;
        emitter.pen_up_to(p);
        break;
      }
      case EndStepKind::return_origin:
        emitter.pen_up_to(PlotterPoint{0, 0});
        break;
      // The reverse of homing: the film moves to the job's far end while the carriage keeps its
      // across position.
      case EndStepKind::park_at_job_end: {
        PlotterPoint p = emitter.head();
        p[feed] = job_end;
        emitter.pen_up_to(p);
        break;
      }
      // The distance comes from the step itself if it gives inches, then from the job, then from
      // the driver's default. A job setting of 0 counts as given and does not fall through to the
      // default.
      case EndStepKind::advance_media: {
        double d = 0;
        if (step.inches.kind == Advance::Kind::inches) {
          d = step.inches.inches;
        } else if (job.settings.advance_in) {
          d = *job.settings.advance_in;
        } else if (eoj.advance_default_in) {
          d = *eoj.advance_default_in;
        } else {
          return plot_error_with_subject(
              PlotErrorKind::DRIVER_INVALID,
              "the end-of-job sequence asks for the shop's advance distance and neither the job "
              "nor the driver supplies one",
              driver.id);
        }
        // An absolute position counted from the job's end: an end at 10000 with 2 inches at 1000
        // units per inch gives 12000. A second advance step would therefore start from the same
        // end and not add to the first.
        std::int64_t target = saturating_add(job_end, inches_to_plu(d, driver.geometry.plu_per_inch));
        const auto& limit = driver.limits.max_coordinate_plu;
        // Checked before the move is written. Landing exactly on the limit is allowed, and a
        // driver without a limit skips the check.
        if (limit && target > *limit) {
          return plot_error_with_subject(
              PlotErrorKind::COORDINATE_RANGE,
              fmt::format("the end-of-job media advance reaches {} plotter units along the roll "
                          "and this machine's parser holds {}. The job itself fits; the {:.2f} in "
                          "left past it does not.",
                          target, *limit, d),
              driver.id);
        }
        PlotterPoint p = emitter.head();
        p[feed] = target;
        emitter.pen_up_to(p);
        break;
      }
      // Parking is a selection of tool 0, left out when the job does not use tool selection or the
      // driver has no template for it.
      case EndStepKind::park_tool:
        if (tool_selection && driver.commands.select_tool) emit_select_tool(emitter, 0);
        break;
      case EndStepKind::set_origin:
        emitter.emit_statement(std::string(trim_whitespace(step.command)));
        break;
      case EndStepKind::separator: {
        // Without a cross-cut request the step is passed over, its token unchecked, and the
        // sequence goes on.
        if (!job.settings.cross_cut) break;
        const std::string token = parse_mnemonic(step.command);
        // Compared by mnemonic, so a token that differs from a template only in its parameters
        // still conflicts. The check runs before the token is written.
        for (const std::string& m : template_mnemonics(driver)) {
          if (m == token) {
            return plot_error_with_subject(
                PlotErrorKind::SEPARATOR_CONFLICT,
                fmt::format("the cross-cut token `{}` is one this job already sends in its "
                            "opening statements, so arming it would cut the roll at the start of "
                            "the job rather than at its end",
                            step.command),
                step.command);
          }
        }
        emitter.emit_statement(step.command);
        break;
      }
      // Adds a warning only; later steps still run.
      case EndStepKind::machine_owned:
        push_plot_warning(warnings, PlotWarning{PlotWarningCode::END_OF_JOB_MACHINE_OWNED,
                                                step.note, driver.id});
        break;
    }
  }
  return std::nullopt;
}

std::string stream_opening(const Driver& driver) {
  const Language& lang = driver.language;
  std::string out;
  // The emulation switch has to come first, since the DMPL opening after it is read in the
  // language it selects. The line break is added by hand because this text does not pass through
  // emit_statement. A driver with neither gets an empty opening.
  if (lang.emulation) out += emulation_switch(*lang.emulation);
  if (lang.dialect == Dialect::dmpl) {
    out += lang.emulation ? ";: " : ";:";
    out += lang.line_break;
  }
  return out;
}

}  // namespace zeft::plotter
