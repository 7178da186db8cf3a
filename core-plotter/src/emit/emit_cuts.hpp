#pragma once
// Writing the cut list: tool selection, passes, pen-up moves to the start of
// every cut, straight cuts and arcs; and the figures only the writing knows.

#include <cstdint>
#include <optional>
#include <vector>

#include "emit/emitter.hpp"
#include "fit/fit_step.hpp"
#include "fit/fit_tolerances.hpp"
#include "job/plot_job.hpp"
#include "segment/cut_list.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

struct EmissionFigures {
  double blade_travel = 0;   // plotter units, all passes
  double penup_travel = 0;   // straight-line pen-up moves to the start of each cut
  double max_back_feed = 0;  // largest pull of film back between two cuts
  std::uint64_t tool_changes = 0;
};

// Tool selection is on when the job names a cutting condition, or when the
// machine has two or more tools and the job cuts by colour.
bool tool_selection_on(const PlotSettings& settings, const Driver& driver);

// `select_tool` with "{tool}" as the number; nothing without the template.
void emit_select_tool(Emitter& emitter, std::uint32_t tool);

// `arc_relative` for one fitted arc with the head at `head`: {dx} and {dy} the
// centre relative to the head, {sweep} and {chord} with three decimals ({chord}
// empty when the driver gives no chord angle).
std::string arc_statement(const Commands& commands, PlotterPoint head, const ArcFit& arc);

struct EmissionPlan {
  bool tool_selection = false;
  std::optional<std::uint32_t> condition;
  std::uint32_t passes = 1;
  FitParameters fit;
};

EmissionFigures emit_cut_list(Emitter& emitter, const std::vector<CutEntry>& entries,
                              const std::vector<ToolGroup>& groups, const EmissionPlan& plan);

// The `terminate` entries, each split into statements; with tool selection off
// the statements whose mnemonic is SP are left out.
void emit_terminate(Emitter& emitter, bool tool_selection);

}  // namespace zeft::plotter
