/*
 * Judges a finished layout from the request and the placements alone, by rebuilding the copies as
 * double precision polygons and writing a sentence for each broken rule. Both entry points lead to
 * check_layout, which first matches copies with what was asked for, then tests the strip's edges
 * and last the overlaps. Findings are collected rather than ending the check, so one verdict can
 * report several faults. Obstacles join the list of polygons only after the edge test, and that
 * order matters.
 */
#include "nest_check.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <map>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace nest_check {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;
using BBox = bg::model::box<BPoint>;

namespace {

constexpr double pi = 3.14159265358979323846;

struct Placed {
  std::string label;  // "copy 1 of \"a\""
  BPolygon polygon;
  BBox box;
  double area = 0.0;
  bool fixed = false;  // an obstacle
};

// Turns each point about the origin first and moves it afterwards: (1, 0) at 90 degrees with tx =
// 5 lands on (5, 1). Holes get the same motion as the outline.
BPolygon make_polygon(const Ring& outline, const std::vector<Ring>& holes, double deg, double tx, double ty) {
  const double a = deg * pi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  auto move = [&](const std::array<double, 2>& p) { return BPoint(p[0] * c - p[1] * s + tx, p[0] * s + p[1] * c + ty); };
  BPolygon poly;
  for (const auto& p : outline) poly.outer().push_back(move(p));
  for (const Ring& h : holes) {
    // Fewer than three points enclose no area, so such a hole is ignored and the part stays solid
    // there.
    if (h.size() < 3) continue;
    BPolygon::ring_type ring;
    for (const auto& p : h) ring.push_back(move(p));
    poly.inners().push_back(std::move(ring));
  }
  // Closes the rings and gives outline and holes the directions Boost expects; without it areas
  // and intersections could come out wrong.
  bg::correct(poly);
  return poly;
}

bool rotation_allowed(Rotations mode, double deg) {
  if (mode == Rotations::free) return std::isfinite(deg);
  if (!std::isfinite(deg)) return false;
  // fmod keeps the sign, so -90 stays -90 and needs the full turn added to become 270.
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  const std::vector<double> allowed = mode == Rotations::none ? std::vector<double>{0.0}
                                                              : std::vector<double>{0.0, 90.0, 180.0, 270.0};
  for (double x : allowed) {
    double d = std::fabs(r - x);
    // Measures the shorter way round the circle: 359.9995 is 359.9995 away from 0 one way but
    // 0.0005 the other, and so passes as unturned.
    d = std::min(d, 360.0 - d);
    if (d <= 0.001) return true;
  }
  return false;
}

// A coordinate for a finding: rounding noise below 1e-9 shows as 0.
double shown(double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; }

const char* mode_name(Rotations mode) {
  switch (mode) {
    case Rotations::none: return "none";
    case Rotations::quarter: return "quarter";
    case Rotations::free: return "free";
  }
  return "?";
}

// Overlaps of every pair whose boxes meet (a sweep over x), obstacles only
// against copies.
void check_overlaps(std::vector<Placed>& placed, std::vector<std::string>& findings) {
  // Sorts indices instead of the entries, so the caller's list keeps its order.
  std::vector<std::size_t> order(placed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return placed[a].box.min_corner().x() < placed[b].box.min_corner().x(); });
  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const Placed& a = placed[order[oi]];
    for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
      const Placed& b = placed[order[oj]];
      // The boxes come in order of their left edges, so once one starts right of this box, the
      // later ones do too and none of them can meet it.
      if (b.box.min_corner().x() > a.box.max_corner().x()) break;
      // Obstacles may overlap one another; that is the request's business, not the layout's.
      if (a.fixed && b.fixed) continue;
      if (!bg::intersects(a.box, b.box)) continue;
      BMulti common;
      bg::intersection(a.polygon, b.polygon, common);
      const double overlap = bg::area(common);
      // The limit follows the smaller shape, so a tiny part can't vanish inside a big one
      // unnoticed: areas of 4 and 64 allow 0.00004 square inches. Rounding along touching edges
      // stays below it.
      const double limit = 1e-5 * std::min(a.area, b.area);
      if (overlap > limit) {
        findings.push_back(fmt::format("{} and {} overlap by {:.6g} square inches", a.label, b.label, overlap));
      }
    }
  }
}

void check_inside(const Placed& p, double length, double width, std::vector<std::string>& findings) {
  // The tolerance grows with the longer side of the strip; 20 x 10 in gives 0.0002 in.
  const double tol = 1e-5 * std::max(length, width);
  const BBox& b = p.box;
  if (b.min_corner().x() < -tol || b.min_corner().y() < -tol || b.max_corner().x() > length + tol ||
      b.max_corner().y() > width + tol) {
    findings.push_back(fmt::format("{} leaves the strip [0, {:.6g}] x [0, {:.6g}]: it spans x {:.6g} to {:.6g}, y {:.6g} to {:.6g}",
                                   p.label, length, width, shown(b.min_corner().x()), shown(b.max_corner().x()),
                                   shown(b.min_corner().y()), shown(b.max_corner().y())));
  }
}

Placed place_copy(const Part& part, const Placement& pl) {
  Placed out;
  out.label = fmt::format("copy {} of \"{}\"", pl.copy, pl.id);
  out.polygon = make_polygon(part.outline, part.holes, pl.rotation_deg, pl.tx, pl.ty);
  out.box = bg::return_envelope<BBox>(out.polygon);
  // Holes are subtracted, so this is the net area, and it is also the area that sets the overlap
  // limit.
  out.area = std::fabs(bg::area(out.polygon));
  return out;
}

// The part a placement names: the first part with that id.
const Part* find_part(const Request& request, const std::string& id) {
  for (const Part& p : request.parts) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

Verdict check_layout(const Request& request, double length, const Reply& reply, bool nest) {
  Verdict v;
  // Copies asked for, per id: the copy numbers 0 ... q - 1 of each part with that id.
  std::map<std::string, std::map<std::uint64_t, std::uint64_t>> wanted;
  std::uint64_t total = 0;
  for (const Part& p : request.parts) {
    const std::uint64_t q = nest ? p.quantity : 1;
    // Counts add up when parts share an id: quantities 1 and 2 want copy 0 twice and copy 1 once.
    for (std::uint64_t c = 0; c < q; ++c) wanted[p.id][c] += 1;
    total += q;
  }
  std::map<std::string, std::map<std::uint64_t, std::uint64_t>> seen;
  std::vector<Placed> placed;
  for (const Placement& pl : reply.placements) {
    const Part* part = find_part(request, pl.id);
    if (!part) {
      v.findings.push_back(fmt::format("a placement names \"{}\", which is not a part of the request", pl.id));
      continue;
    }
    // Counted before the rotation and translation are tested, so a copy rejected below isn't
    // reported as missing as well.
    seen[pl.id][pl.copy] += 1;
    if (!rotation_allowed(request.rotations, pl.rotation_deg)) {
      v.findings.push_back(fmt::format("copy {} of \"{}\" is turned by {:.6g} degrees, which \"{}\" does not allow",
                                       pl.copy, pl.id, pl.rotation_deg, mode_name(request.rotations)));
    }
    if (!std::isfinite(pl.tx) || !std::isfinite(pl.ty)) {
      v.findings.push_back(fmt::format("copy {} of \"{}\" has a translation that is not a number", pl.copy, pl.id));
      // Without a finite position there is no box or polygon to test, so the copy is left out of
      // the geometry checks and the totals.
      continue;
    }
    placed.push_back(place_copy(*part, pl));
    v.rightmost_x = std::max(v.rightmost_x, placed.back().box.max_corner().x());
    v.net_area += placed.back().area;
  }
  // Each (part, copy) exactly once.
  std::vector<std::string> unplaced = reply.unplaced;
  for (const auto& [id, copies] : wanted) {
    for (const auto& [copy, n] : copies) {
      const std::uint64_t got = seen.count(id) && seen[id].count(copy) ? seen[id][copy] : 0;
      if (got == n) continue;
      if (!nest && got == 0) {
        auto it = std::find(unplaced.begin(), unplaced.end(), id);
        if (it != unplaced.end()) {
          // Each entry is used up when it excuses an absent part. Whatever remains afterwards was
          // placed after all, is unknown or was listed too often, and is reported further down.
          unplaced.erase(it);
          continue;
        }
      }
      if (got < n) {
        v.findings.push_back(fmt::format("copy {} of \"{}\" is missing", copy, id));
      } else {
        v.findings.push_back(fmt::format("copy {} of \"{}\" occurs {} times", copy, id, got));
      }
    }
  }
  for (const auto& [id, copies] : seen) {
    for (const auto& [copy, n] : copies) {
      // Catches copy numbers outside the requested range, such as copy 3 of a part with quantity
      // 3. Ids unknown to the request were reported earlier and never get into this map.
      if (!wanted.count(id) || !wanted[id].count(copy)) {
        v.findings.push_back(fmt::format("copy {} of \"{}\" was not asked for", copy, id));
      }
    }
  }
  if (!nest) {
    for (const std::string& id : unplaced) {
      v.findings.push_back(fmt::format("\"{}\" is listed as unplaced but was placed or is not a part", id));
    }
  }
  if (nest && reply.placed && *reply.placed != total) {
    v.findings.push_back(fmt::format("placed is {} but the parts ask for {} copies", *reply.placed, total));
  }
  if (nest && reply.placed && *reply.placed != reply.placements.size()) {
    v.findings.push_back(fmt::format("placed is {} but the reply holds {} placements", *reply.placed,
                                     reply.placements.size()));
  }
  // Inside the strip.
  for (const Placed& p : placed) check_inside(p, length, request.roll_width, v.findings);
  // No overlaps.
  for (std::size_t i = 0; i < request.obstacles.size(); ++i) {
    // Obstacles may reach past the strip, for instance from 20 to 24 on a blank 20 long, so adding
    // them before the edge test would bring false findings.
    Placed o;
    o.label = fmt::format("obstacle {}", i);
    o.polygon = make_polygon(request.obstacles[i], {}, 0.0, 0.0, 0.0);
    o.box = bg::return_envelope<BBox>(o.polygon);
    o.area = std::fabs(bg::area(o.polygon));
    o.fixed = true;
    placed.push_back(std::move(o));
  }
  check_overlaps(placed, v.findings);
  return v;
}

}  // namespace

Verdict check_nest_reply(const Request& request, const Reply& reply) {
  // The strip ends at the length the reply itself claims, so a layout reaching beyond it is a
  // finding.
  return check_layout(request, reply.used_length, reply, true);
}

Verdict check_place_reply(const Request& request, double roll_length, const Reply& reply) {
  // Here the requested roll sets the strip's end; the reply's used length plays no part in the
  // verdict.
  return check_layout(request, roll_length, reply, false);
}

}  // namespace nest_check
