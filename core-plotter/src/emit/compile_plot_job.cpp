/*
 * Compiles a plot job into the command stream for one driver, together with its hash, cut order,
 * statistics, warnings and gate reason. Identity and geometry are checked first; then the contours
 * become pieces grouped by tool, which later steps extend, measure, sort and emit. Those groups
 * and the bounds taken from them are the shared state, so the order of the steps matters. A
 * refusal returns a `PlotError` at once and drops the warnings gathered so far, whereas a warning
 * lets the compile go on. Plotter units are divided by `P` to give inches.
 */
#include "emit/compile_plot_job.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>

#include "emit/calibration_gate.hpp"
#include "emit/emit_cuts.hpp"
#include "emit/emitter.hpp"
#include "emit/end_of_job.hpp"
#include "fit/fit_tolerances.hpp"
#include "segment/cut_list.hpp"
#include "transform/contour_dropped_warning.hpp"
#include "transform/cut_order.hpp"
#include "transform/plu_rounding.hpp"
#include "transform/transform_job.hpp"
#include "transform/weed_border.hpp"

namespace zeft::plotter {

namespace {

// Upper limit for multi-cut; a larger setting is lowered to this with a warning, not refused.
constexpr std::uint32_t kMaxPasses = 4;
// Inches of film wound before the first cut; exactly this much does not warn yet.
constexpr double kLongLeadInIn = 12.0;
// Back-feed up to this many inches raises no shuttle warning, however shallow the parts are.
constexpr double kShuttleFloorIn = 20.0;
constexpr double kMetresPerInch = 0.0254;

// The id is compared before the revision, since revision numbers of two different drivers say
// nothing about each other.
std::optional<PlotError> check_identity(const PlotJob& job, const Driver& driver) {
  if (job.driver_id != driver.id) {
    return plot_error_with_subject(
        PlotErrorKind::DRIVER_MISMATCH,
        fmt::format("the job asks for `{}` and this is `{}`", job.driver_id, driver.id),
        job.driver_id);
  }
  if (job.driver_revision != driver.revision) {
    return plot_error_with_subject(
        PlotErrorKind::DRIVER_REVISION,
        fmt::format("the dialog listed revision {} and the loaded file is revision {}. A driver "
                    "edited between the listing and Send is a different machine",
                    job.driver_revision, driver.revision),
        driver.id);
  }
  return std::nullopt;
}

// Steps 3 and 4: the job has points, and their size agrees with the witness.
std::optional<PlotError> check_geometry(const PlotJob& job) {
  if (job.contours.empty()) {
    return plot_error_new(PlotErrorKind::NO_GEOMETRY, "the job carries no geometry");
  }
  bool any_point = false;
  // The box starts inside out, with minimum at plus infinity and maximum at minus infinity, so the
  // first number on an axis sets both ends.
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (const Contour& c : job.contours) {
    for (const JobPoint& p : c.points) {
      any_point = true;
      // The axes are tested apart: a point whose x is NaN still contributes its y.
      if (!std::isnan(p[0])) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
      }
      if (!std::isnan(p[1])) {
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
      }
    }
  }
  if (!any_point) return plot_error_new(PlotErrorKind::NO_GEOMETRY, "the job carries no points");
  const double size_x = x1 - x0;
  const double size_y = y1 - y0;
  // The difference is taken relative to the larger of the two sizes, and more than 1 % is a
  // mismatch. Measured 10.05 against a witness of 10 gives 0.05 / 10.05, about 0.005, and passes;
  // 10.2 gives about 0.0196 and is refused. The floor of 1e-6 keeps two zero sizes from dividing
  // zero by zero, so a straight line with no height can still agree.
  auto off = [](double size, double witness) {
    double d = std::fabs(size - witness) /
               std::max(std::max(std::fabs(size), std::fabs(witness)), 1e-6);
    return d > 0.01;
  };
  if (off(size_x, job.witness.width_in) || off(size_y, job.witness.height_in)) {
    return plot_error_new(
        PlotErrorKind::WITNESS_MISMATCH,
        fmt::format("the geometry measures {:.3f} × {:.3f} in and the editor says the same "
                    "selection is {:.3f} × {:.3f} in. The two came through different units — "
                    "which the app is exposed to, because it is multi-tab with documents at 2540 "
                    "and 96 units per inch. Nothing is cut on a disagreement this size.",
                    size_x, size_y, job.witness.width_in, job.witness.height_in));
  }
  return std::nullopt;
}

// Largest feed-axis spread of one part copy (pieces grouped by key and copy).
double deepest_part(const std::vector<ToolGroup>& groups, Axis feed) {
  // Maps a part key and copy number to the lowest and highest feed position. The map spans all
  // tool groups, so a part whose pieces are cut by different tools is still measured as one.
  std::map<std::pair<std::string, std::uint32_t>, std::pair<std::int64_t, std::int64_t>> spans;
  for (const ToolGroup& g : groups) {
    for (const PlotPiece& piece : g.pieces) {
      // The weed border belongs to no part and would distort the depth; an empty piece has no
      // front point to start from.
      if (is_weed_border(piece) || piece.points.empty()) continue;
      // The piece's own span first, then one look-up per piece.
      std::int64_t lo = piece.points.front()[feed];
      std::int64_t hi = lo;
      for (const PlotterPoint& p : piece.points) {
        lo = std::min(lo, p[feed]);
        hi = std::max(hi, p[feed]);
      }
      // `try_emplace` leaves an existing entry alone, so a further piece of the same copy has to
      // widen it by hand. Pieces at 0 to 100 and 250 to 400 end as 0 to 400, a depth of 400 that
      // includes the gap.
      auto [it, added] = spans.try_emplace(std::make_pair(piece.key, piece.copy), lo, hi);
      if (!added) {
        it->second.first = std::min(it->second.first, lo);
        it->second.second = std::max(it->second.second, hi);
      }
    }
  }
  double deepest = 0;
  for (const auto& [key, span] : spans) {
    // Both ends become doubles before the subtraction, so the difference cannot overflow the
    // integer type.
    deepest = std::max(deepest, static_cast<double>(span.second) - static_cast<double>(span.first));
  }
  return deepest;
}

}  // namespace

// Measures the box around all points and holds it against the driver's limits and the blank. The
// first point out of range ends the walk with a refusal. Warnings go straight into the caller's
// vector, so those pushed before a late refusal stay there. The groups must already hold
// everything that will be cut, because the returned bounds also serve the later size estimates and
// statistics.
std::expected<PlotBounds, PlotError> check_ranges(const std::vector<ToolGroup>& groups,
                                                  const PlotJob& job, const Driver& driver,
                                                  std::vector<PlotWarning>& warnings) {
  PlotBounds bounds;
  bool any = false;
  for (const ToolGroup& g : groups) {
    for (const PlotPiece& piece : g.pieces) {
      for (const PlotterPoint& p : piece.points) {
        if (auto e = point_range_refusal(piece.id, p, driver)) return std::unexpected(*e);
        if (!any) {
          // The first point seeds the box; including it in the default box instead would pull the
          // origin into the bounds.
          bounds = PlotBounds{p.x, p.y, p.x, p.y};
          any = true;
        } else {
          bounds.include(p);
        }
      }
    }
  }
  const double P = static_cast<double>(driver.geometry.plu_per_inch);
  const Axis feed = feed_axis_index(driver.geometry.feed_axis);
  const double across = reach_across_in(bounds, driver);
  const double along = reach_along_in(bounds, driver);
  // Width refusals come before the warnings, the length refusal after them.
  if (auto e = reach_refusal(bounds, job.blank, driver);
      e && e->kind != PlotErrorKind::OVER_MACHINE_LENGTH) {
    // A length refusal is left for the second call further down, so the width and lead-in warnings
    // are recorded before it.
    return std::unexpected(*e);
  }
  // Reached only when the width is not refused, so this covers the band between the guaranteed
  // width and the hard limit. Drivers that state no guarantee skip it.
  if (driver.limits.guaranteed_across_in && across > *driver.limits.guaranteed_across_in) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::OVER_GUARANTEED_WIDTH,
                    fmt::format("The job reaches {:.2f} in across. {} guarantees accuracy to "
                                "{:.2f} in and cuts to {:.2f} in — the edges of this job are "
                                "outside the vendor's specification, which is worth knowing "
                                "rather than being blocked on.",
                                across, driver.label, *driver.limits.guaranteed_across_in,
                                driver.limits.max_across_in),
                    driver.id});
  }
  // The lead-in runs from the origin to the nearest point along the feed axis, whichever of x and
  // y that is.
  const double lead_in = static_cast<double>(feed == 0 ? bounds.min_x : bounds.min_y) / P;
  if (lead_in > kLongLeadInIn) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::LONG_LEAD_IN,
                    fmt::format("The machine winds {:.1f} in of film before the first cut, "
                                "because that is where these parts lie in the drawing. On a roll "
                                "it is only travel; on an offcut the film comes off the rollers. "
                                "\"Start at the film's leading edge\" begins the job at the "
                                "origin instead.",
                                lead_in),
                    std::nullopt});
  }
  // The same check as above with the same input; a refusal of another kind has already returned,
  // so what can come out here is the length refusal.
  if (auto e = reach_refusal(bounds, job.blank, driver)) return std::unexpected(*e);
  if (driver.limits.page_length_default_in) {
    // The job's own advance wins over the driver's default, even when it is zero, and with neither
    // set the advance is zero. It counts towards the page: a 95 in job with a 10 in advance runs
    // 105 in and warns at a page length of 100.
    double advance = job.settings.advance_in ? *job.settings.advance_in
                     : driver.end_of_job.advance_default_in ? *driver.end_of_job.advance_default_in
                                                            : 0.0;
    double run = along + advance;
    if (run > *driver.limits.page_length_default_in) {
      push_plot_warning(
          warnings,
          PlotWarning{PlotWarningCode::OVER_PAGE_LENGTH,
                      fmt::format("This job is {:.1f} in ({:.1f} m) along the roll. The {}'s "
                                  "PAGE LENGTH default is {:.1f} in and anything past it is "
                                  "SILENTLY NOT CUT — no error comes back and nothing we send "
                                  "prevents it. Raise PAGE LENGTH on the machine before sending.",
                                  run, run * kMetresPerInch, driver.label,
                                  *driver.limits.page_length_default_in),
                      driver.id});
    }
  }
  return bounds;
}

// Runs the whole pipeline. `keep_bytes` decides just whether the stream is handed back; it is
// built either way, so length and hash are filled in both cases.
std::expected<CompiledJob, PlotError> compile_plot_job(const PlotJob& job, const Driver& driver,
                                                       bool keep_bytes) {
  if (auto e = check_identity(job, driver)) return std::unexpected(*e);
  if (auto e = check_geometry(job)) return std::unexpected(*e);

  auto transformed = transform_job(job, driver);
  if (!transformed) return std::unexpected(transformed.error());
  std::vector<PlotWarning> warnings;
  for (const DroppedContour& d : transformed->dropped) push_plot_warning(warnings, contour_dropped_warning(d));
  // `check_geometry` saw points in the job, but the transform may have dropped each contour as too
  // small, so emptiness is tested again here.
  if (transformed->pieces.empty()) {
    return std::unexpected(plot_error_new(PlotErrorKind::NO_GEOMETRY,
                                          "every contour in the job collapsed below one plotter step"));
  }

  const double P = static_cast<double>(driver.geometry.plu_per_inch);
  const Axis feed = feed_axis_index(driver.geometry.feed_axis);
  const FitParameters fit = fit_parameters(job, driver);

  // The pieces are moved out, so from here on they live in `groups`; `transformed` is read again
  // only for the copy stride.
  std::vector<ToolGroup> groups = group_by_tool(std::move(transformed->pieces), job.settings, driver);

  // A setting of zero means one pass, not none.
  std::uint32_t passes = job.settings.multi_cut == 0 ? 1 : job.settings.multi_cut;
  if (passes > kMaxPasses) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::PASSES_CLAMPED,
                    fmt::format("Multi-cut was set to {} and is capped at {}. At the panel force "
                                "the plotter owns, every pass is a full-depth pass through film, "
                                "backing and into the cutting strip — more passes will not fix a "
                                "dull blade.",
                                job.settings.multi_cut, kMaxPasses),
                    std::nullopt});
    // Clamped after the message is built, which quotes the number the user asked for.
    passes = kMaxPasses;
  }

  // The border has to be in place before the range check, so that its points are measured and can
  // be refused like the rest.
  add_weed_border(groups, job.settings.weed_border, driver);

  auto bounds = check_ranges(groups, job, driver, warnings);
  if (!bounds) return std::unexpected(bounds.error());

  // A machine without a length limit takes a job of any length, and panels split
  // every long edge at each boundary it crosses: refuse a job whose panels would
  // lay out more points than any job may, before building them.
  const CutListOptions cut_options = cut_list_options(job, driver);
  // Testing `added` by itself first keeps a huge count from wrapping around in the sum with
  // `points`.
  if (const std::uint64_t added = panel_boundary_points(groups, cut_options); added > 0) {
    const std::uint64_t points = count_points(groups);
    if (added > kMaxLaidOutPoints || points + added > kMaxLaidOutPoints) {
      const PlotBounds& b = *bounds;
      const double run = feed == 0 ? static_cast<double>(b.max_x) - static_cast<double>(b.min_x)
                                   : static_cast<double>(b.max_y) - static_cast<double>(b.min_y);
      return std::unexpected(plot_error_new(
          PlotErrorKind::COORDINATE_RANGE,
          fmt::format("the job runs {:.1f} in along the roll, and panels of {:.1f} in would add up to {} "
                      "boundary points to its {} points; one job lays out at most {}",
                      run / P, static_cast<double>(*cut_options.panel_length) / P, added, points,
                      kMaxLaidOutPoints)));
    }
  }

  // Sorting has to come before the order list and the cut list are built, since both read the
  // pieces as they stand in `groups`. The bounds do not depend on the order and stay valid.
  order_pieces(groups, job.settings.sort, driver.geometry.feed_axis);

  CompiledJob result;
  for (const ToolGroup& g : groups) {
    for (const PlotPiece& piece : g.pieces) {
      // The border is cut but is not a part of the job, so the reported order leaves it out.
      if (is_weed_border(piece)) continue;
      result.order.push_back(OrderEntry{piece.id, piece.copy, piece.reversed});
    }
  }

  Emitter emitter(driver, stream_opening(driver));
  // The driver's initialise statements enter the stream ahead of any cut.
  for (const std::string& statement : driver.commands.initialise) emitter.emit_statement(statement);
  EmissionPlan plan;
  plan.tool_selection = tool_selection_on(job.settings, driver);
  plan.condition = job.settings.condition;
  // This is the clamped count, not the raw `multi_cut` setting.
  plan.passes = passes;
  plan.fit = fit;
  const std::vector<CutEntry> entries = build_cut_list(groups, cut_options);
  std::size_t moves = 0;
  // An estimate for reserving memory: each entry counts its points plus two moves, once per pass.
  // An entry of 10 points cut in 3 passes counts as 36.
  for (const CutEntry& entry : entries) moves += (entry.points.size() + 2) * passes;
  const PlotBounds& b = *bounds;
  // Picks the number that takes more characters to print, minus sign included: of -120 and 999 it
  // takes -120, four characters against three. On a tie the first one is kept.
  const auto wider = [](std::int64_t a, std::int64_t c) {
    return fmt::format_int(a).size() >= fmt::format_int(c).size() ? a : c;
  };
  // A sample point with the longest coordinates stands for the width of a move, and 64 spare moves
  // are added to the count.
  emitter.reserve_moves(moves + 64, PlotterPoint{wider(b.min_x, b.max_x), wider(b.min_y, b.max_y)});
  const EmissionFigures figures = emit_cut_list(emitter, entries, groups, plan);

  const double deepest = deepest_part(groups, feed);
  // The pull-back has to exceed both the deepest part and the 20 in floor. With parts 8 in deep,
  // 15 in back is silent and 21 in warns; with parts 30 in deep, the warning starts above 30.
  if (figures.max_back_feed / P > std::max(deepest / P, kShuttleFloorIn)) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::FILM_SHUTTLED,
                    fmt::format("Between two cuts the machine pulls {:.1f} in of film back "
                                "through the rollers in one go — further than any part on this "
                                "job is deep ({:.1f} in). A roll dragged back that far can lose "
                                "its register, and the next part lands off. The Snake cut order "
                                "winds the film forward once.",
                                figures.max_back_feed / P, deepest / P),
                    std::nullopt});
  }

  // The end of the job can still refuse, so nothing is hashed or returned until it has been
  // written. It must also come before the terminating commands.
  if (auto e = emit_end_of_job(emitter, job, groups, plan.tool_selection, warnings)) {
    return std::unexpected(*e);
  }
  emit_terminate(emitter, plan.tool_selection);

  std::string bytes = emitter.take_text();
  result.bytes_len = bytes.size();
  // Length and hash are taken while `bytes` still holds the stream; the move into the result
  // further down leaves it unspecified.
  result.sha256 = sha256_hex(bytes);
  // Appended last, so the driver's standing warnings follow those about this particular job.
  status_warnings(driver, warnings);
  if (keep_bytes) result.bytes = std::move(bytes);

  PlotStats& s = result.stats;
  s.contours = 0;
  // Border pieces are counted here, so this figure can be higher than the number of entries in
  // `result.order`.
  for (const ToolGroup& g : groups) s.contours += g.pieces.size();
  // Counted from the groups and not from the cut list, so passes do not multiply it.
  s.points = count_points(groups);
  // Feed and across swap between x and y with the driver's feed axis, while `bounds_plu` below
  // stays in plain x and y.
  const double feed_extent = feed == 0 ? static_cast<double>(b.max_x) - static_cast<double>(b.min_x)
                                       : static_cast<double>(b.max_y) - static_cast<double>(b.min_y);
  const double across_extent = feed == 0
                                   ? static_cast<double>(b.max_y) - static_cast<double>(b.min_y)
                                   : static_cast<double>(b.max_x) - static_cast<double>(b.min_x);
  s.feed_in = feed_extent / P;
  s.across_in = across_extent / P;
  s.blade_travel_in = figures.blade_travel / P;
  s.penup_travel_in = figures.penup_travel / P;
  s.tool_changes = figures.tool_changes;
  s.penup_feed_in = emitter.penup_feed() / P;
  s.max_back_feed_in = figures.max_back_feed / P;
  s.lead_in_in = static_cast<double>(feed == 0 ? b.min_x : b.min_y) / P;
  // Already in inches, so it is not divided by `P`.
  s.copy_stride_in = transformed->copy_stride_in;
  s.bounds_plu = {b.min_x, b.min_y, b.max_x, b.max_y};

  result.warnings = std::move(warnings);
  // A gate reason does not fail the compile: the finished job is returned with the reason beside
  // it, and holding the job back is left to the caller.
  result.gate_reason = calibration_gate_reason(driver, job.calibration);
  return result;
}

}  // namespace zeft::plotter
