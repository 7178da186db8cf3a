/*
 * Turns an ordered cut list into statements on an emitter and measures travel as it goes. A cut
 * gets a tool selection when its tool differs from the one before, is fitted into lines and arcs,
 * and is then written once per pass, starting with a pen-up move. The emitter's head is the shared
 * state: distances, back feed and arc offsets are all taken from it, so they must be read before
 * the move that changes it. The closing statements come from the driver's terminate entries.
 */
#include "emit/emit_cuts.hpp"

#include <cmath>
#include <fmt/format.h>
#include <variant>

#include "driver/command_text.hpp"
#include "fit/fit_path.hpp"
#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double distance(PlotterPoint a, PlotterPoint b) {
  return std::hypot(static_cast<double>(a.x) - static_cast<double>(b.x),
                    static_cast<double>(a.y) - static_cast<double>(b.y));
}

}  // namespace

std::string arc_statement(const Commands& commands, PlotterPoint head, const ArcFit& arc) {
  // With the head at (100, 200) and the centre at (150, 180), {dx} becomes 50 and {dy} becomes
  // -20.
  std::string text = commands.arc_relative.value_or("");
  text = replace_all(std::move(text), "{dx}", fmt::format("{}", saturating_sub(arc.centre.x, head.x)));
  text = replace_all(std::move(text), "{dy}", fmt::format("{}", saturating_sub(arc.centre.y, head.y)));
  text = replace_all(std::move(text), "{sweep}", fmt::format("{:.3f}", arc.sweep_deg));
  return replace_all(std::move(text), "{chord}",
                     commands.arc_chord_deg ? fmt::format("{:.3f}", *commands.arc_chord_deg)
                                            : std::string());
}

bool tool_selection_on(const PlotSettings& settings, const Driver& driver) {
  return settings.condition.has_value() ||
         (driver.capabilities.tools >= 2 && settings.cut_by_colour);
}

void emit_select_tool(Emitter& emitter, std::uint32_t tool) {
  const auto& tmpl = emitter.driver().commands.select_tool;
  if (!tmpl) return;
  emitter.emit_statement(replace_all(*tmpl, "{tool}", fmt::format("{}", tool)));
}

EmissionFigures emit_cut_list(Emitter& emitter, const std::vector<CutEntry>& entries,
                              const std::vector<ToolGroup>& groups, const EmissionPlan& plan) {
  EmissionFigures figures;
  const Commands& commands = emitter.driver().commands;
  const Axis feed = emitter.feed();
  std::optional<std::uint32_t> previous_tool;
  bool blade_down = false;  // the last statement left the blade in the film
  for (const CutEntry& entry : entries) {
    // Skipped before the tool is compared, so an empty cut causes no tool change, and front()
    // below has a point to read.
    if (entry.points.empty()) continue;
    const std::uint32_t tool = groups.at(entry.group).tool;
    if (!previous_tool || *previous_tool != tool) {
      if (plan.tool_selection && commands.select_tool) {
        // Changing tools with the blade down drags it through the film while the
        // carriage swaps tools: lift where the last cut ended first. The head
        // does not move, so no pen-up travel or feed is added.
        if (blade_down) emitter.pen_up_to(emitter.head());
        // The job's condition stands in for the tool number only when there is a single group;
        // with several, each group keeps its own number.
        std::uint32_t number =
            plan.condition && groups.size() == 1 ? *plan.condition : tool;
        emit_select_tool(emitter, number);
      }
      // Counted even when no selection is written, but not for the first cut: tools 1, 1, 2, 1
      // make two changes.
      if (previous_tool) ++figures.tool_changes;
      previous_tool = tool;
    }
    // Fitted once per cut; all passes replay the same steps.
    const std::vector<FitStep> steps =
        fit_path(entry.points, fit_tolerances(entry.points, plan.fit), plan.fit.arcs);
    const PlotterPoint first = entry.points.front();
    for (std::uint32_t pass = 0; pass < plan.passes; ++pass) {
      // Positive only when the start lies behind the head along the feed: head at 5000 and start
      // at 1200 pull back 3800. A later pass returning to its own start counts too.
      double back = static_cast<double>(emitter.head()[feed]) - static_cast<double>(first[feed]);
      if (back > figures.max_back_feed) figures.max_back_feed = back;
      figures.penup_travel += distance(emitter.head(), first);
      emitter.pen_up_to(first);
      blade_down = !steps.empty();
      // A line's pen-down move lowers the blade as it cuts, but arc text is written without one,
      // so a cut that opens with an arc first puts the blade down on its start.
      if (!steps.empty() && std::holds_alternative<ArcFit>(steps.front())) {
        emitter.pen_down_to(first);
      }
      for (const FitStep& step : steps) {
        if (const auto* line = std::get_if<LineStep>(&step)) {
          figures.blade_travel += distance(emitter.head(), line->to);
          emitter.pen_down_to(line->to);
          continue;
        }
        const ArcFit& arc = std::get<ArcFit>(step);
        const PlotterPoint head = emitter.head();
        std::string text = arc_statement(commands, head, arc);
        emitter.emit_statement(std::move(text));
        // Arc length is the sweep in radians times the radius, its sign dropped: 90 degrees at
        // radius 1000 adds about 1571 units.
        figures.blade_travel += std::fabs(arc.sweep_deg * kRadiansPerDegree) * distance(head, arc.centre);
        // The emitter does not read the arc text, so without this the next step would be measured
        // from the arc's start.
        emitter.set_head(arc.end);
      }
    }
  }
  return figures;
}

void emit_terminate(Emitter& emitter, bool tool_selection) {
  const Driver& driver = emitter.driver();
  for (const std::string& entry : driver.commands.terminate) {
    // One entry may hold several statements; they are separated so that SP can be dropped alone
    // and each gets the emitter's own ending.
    for (std::string& statement : split_statements(entry, driver.language.terminator)) {
      if (!tool_selection && parse_mnemonic(statement) == "SP") continue;
      emitter.emit_statement(std::move(statement));
    }
  }
}

}  // namespace zeft::plotter
