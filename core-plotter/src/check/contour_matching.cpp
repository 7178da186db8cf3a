#include "check/contour_matching.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "check/contour_deviation.hpp"
#include "transform/range_refusals.hpp"

namespace zeft::plotter {

namespace {

PlotBounds bounds_of(const std::vector<PlotterPoint>& points) {
  PlotBounds b{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const PlotterPoint& p : points) b.include(p);
  return b;
}

bool within(std::int64_t a, std::int64_t b, double gate) {
  return static_cast<double>(static_cast<__int128>(a) - b) <= gate &&
         static_cast<double>(static_cast<__int128>(b) - a) <= gate;
}

// The larger of the two deviations; when one is not a number, the other.
// Exact when below `stop_at`; otherwise only known to be no better than it.
double two_way(const std::vector<PlotterPoint>& r, const std::vector<PlotterPoint>& s, double stop_at) {
  const double a = contour_deviation_until(r, s, stop_at);
  // The larger of the two cannot come below stop_at any more.
  if (a >= stop_at) return a;
  const double b = contour_deviation_until(s, r, stop_at);
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

}  // namespace

double read_back_tolerance(double tolerance_in, std::uint32_t plu_per_inch) {
  const double t = std::isnan(tolerance_in) ? 0.0 : std::max(tolerance_in, 0.0);
  return t * static_cast<double>(plu_per_inch) + 1.0;
}

void match_contours(const std::vector<ReferenceContour>& references, const ReadBack& read_back,
                    double tolerance, std::uint32_t plu_per_inch, std::vector<Finding>& findings) {
  const double gate = tolerance + 2.0;
  std::vector<bool> used(references.size(), false);
  std::vector<std::optional<PlotBounds>> ref_bounds;
  ref_bounds.reserve(references.size());
  for (const ReferenceContour& r : references) {
    ref_bounds.push_back(r.points.empty() ? std::nullopt : std::optional(bounds_of(r.points)));
  }

  // The references by least X, so that each traced contour looks only at those
  // whose least X can pass the gate. With a gate below 2^52 a least X passes
  // exactly when it lies within the gate's whole part of the traced one's
  // (further apart, the difference is at least 2^53 however it is rounded).
  const bool indexed = gate >= 0 && gate < 0x1p52;
  std::vector<std::pair<std::int64_t, std::size_t>> by_min_x;
  if (indexed) {
    for (std::size_t r = 0; r < references.size(); ++r) {
      if (ref_bounds[r]) by_min_x.emplace_back(ref_bounds[r]->min_x, r);
    }
    std::sort(by_min_x.begin(), by_min_x.end());
  }
  std::vector<std::size_t> candidates;

  for (const StreamContour& traced : read_back.contours) {
    const PlotBounds sb = bounds_of(traced.points);
    const std::vector<PlotterPoint> reversed(traced.points.rbegin(), traced.points.rend());
    candidates.clear();
    if (indexed) {
      const auto reach = static_cast<__int128>(static_cast<std::int64_t>(gate));
      const __int128 lo = static_cast<__int128>(sb.min_x) - reach;
      const __int128 hi = static_cast<__int128>(sb.min_x) + reach;
      auto it = std::lower_bound(by_min_x.begin(), by_min_x.end(), lo,
                                 [](const auto& entry, __int128 x) { return entry.first < x; });
      for (; it != by_min_x.end() && it->first <= hi; ++it) candidates.push_back(it->second);
      std::sort(candidates.begin(), candidates.end());  // reference order
    } else {
      for (std::size_t r = 0; r < references.size(); ++r) candidates.push_back(r);
    }
    std::optional<std::size_t> best;
    double best_d = 0;
    bool any_candidate = false;
    for (const std::size_t r : candidates) {
      if (used[r] || !ref_bounds[r]) continue;
      const PlotBounds& rb = *ref_bounds[r];
      if (!within(rb.min_x, sb.min_x, gate) || !within(rb.min_y, sb.min_y, gate) ||
          !within(rb.max_x, sb.max_x, gate) || !within(rb.max_y, sb.max_y, gate)) {
        continue;
      }
      any_candidate = true;
      for (const auto* direction : {&traced.points, &reversed}) {
        // Only a distance below the best so far can replace it, so the
        // measurement may stop once it cannot.
        const double d = two_way(references[r].points, *direction,
                                 best ? best_d : std::numeric_limits<double>::infinity());
        // Ties keep the earlier candidate and the traced direction.
        if (!best || d < best_d) {
          best = r;
          best_d = d;
        }
      }
    }
    if (!any_candidate) {
      findings.push_back({fmt::format("the stream contains a contour of {} points that the job does not",
                                      traced.points.size())});
      continue;
    }
    const ReferenceContour& ref = references[*best];
    if (std::isnan(best_d) || best_d > tolerance) {
      findings.push_back({fmt::format("the nearest match for a contour in the stream (\"{}\") is {:.2f} "
                                      "plotter units away and this job allows {:.2f}",
                                      ref.id, best_d, tolerance)});
      continue;
    }
    used[*best] = true;
    const bool ref_closed = ref.points.empty() || ref.points.front() == ref.points.back();
    if (ref_closed && !traced.closed) {
      findings.push_back({fmt::format("\"{}\" was sent closed and came back open", ref.id)});
    } else if (!ref_closed && traced.closed) {
      findings.push_back({fmt::format("\"{}\" was sent open and came back closed", ref.id)});
    }
  }

  for (std::size_t r = 0; r < references.size(); ++r) {
    if (!used[r]) findings.push_back({fmt::format("\"{}\" is in the job and not in the stream", references[r].id)});
  }

  double job_length = 0;
  for (const ReferenceContour& r : references) {
    if (r.points.size() >= 2) job_length += cumulative_lengths(r.points).total;
  }
  const double plu = static_cast<double>(plu_per_inch);
  job_length /= plu;
  const double blade = read_back.blade_down_in;
  const double allowance = std::max(job_length * (2.0 * tolerance / plu + 0.001), 0.01);
  if (std::abs(blade - job_length) > allowance) {
    findings.push_back({fmt::format("blade-down length is {:.3f} in and the job is {:.3f} in", blade, job_length)});
  }
}

}  // namespace zeft::plotter
