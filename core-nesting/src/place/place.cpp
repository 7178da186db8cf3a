/*
 * Puts each requested part at the first free spot found on a blank that may already hold
 * obstacles, taking the largest parts first. place() cleans the outlines, lists kept obstacles and
 * then parts as engine items, imports them, and fixes the obstacles in position. For each part
 * search_part then walks the candidate points and returns a move, which place() commits before the
 * next search so that later parts avoid earlier ones. The item order ties it together: part p is
 * item obstacles + p.
 */
#include "place/place.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numeric>
#include <optional>

#include "geometry/broken_invariant.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/transformation.hpp"
#include "io/import.hpp"
#include "nest/nest.hpp"
#include "optimizer/optimizer_config.hpp"
#include "outline/outline.hpp"
#include "place/candidate_walk.hpp"
#include "probs/spp/problem.hpp"

namespace zeft::nesting {

namespace {

struct Box {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

Box box_of(const Outline& o) {
  Box b;
  for (const Point2& p : o) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Whole seconds and the remainder are converted separately in double, and only the sum is narrowed
// to float: 2.25 s becomes 2 + 250000000 / 1e9.
float seconds_since(colvane::Instant start, colvane::Instant now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = elapsed - whole;
  return static_cast<float>(static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9);
}

// The rotation and tx, ty move the outline as the caller gave it and go into the reply; d is the
// same move expressed for the engine's pre-transformed item.
struct Found {
  float rotation_rad = 0.0f;
  float tx = 0.0f;
  float ty = 0.0f;
  colvane::DTransformation d;
};

// Steps 1 to 4 of one part: the first free spot, or none.
// `length` is the engine strip's: no spot lies beyond it, however long the blank.
std::optional<Found> search_part(const colvane::SPProblem& problem, const colvane::Item& item, const Outline& cleaned,
                                 const PlaceRequest& request, float length, colvane::SimplePolygon& buffer) {
  const float width = request.roll_width_in;
  const bool high = request.across_from == AcrossFrom::high;
  // 1
  const RotatedBox unturned = rotated_bbox(cleaned, 0.0f);
  // Half the smaller side, held between 0.25 and 2 in: a 3 x 1 part steps by 0.5, a 20 x 30 part
  // by 2, and a 0.2 in strip by 0.25.
  const float step = std::clamp(0.5f * std::min(unturned.width, unturned.height), 0.25f, 2.0f);
  const std::int64_t nx = grid_count(length, step);
  const std::int64_t ny = grid_count(width, step);
  // 2, 3
  std::vector<Point2> beside;
  problem.for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& placed) {
    const colvane::Rect& b = placed.shape->bbox;
    // When placing from the high edge, candidate y values are distances from that edge, so placed
    // boxes are mirrored to match. On a 24 in roll a box from y 20 to 24 becomes 0 to 4.
    const float lo = high ? width - b.y_max : b.y_min;
    const float hi = high ? width - b.y_min : b.y_max;
    // The 0.001 in gap keeps a new part from starting in contact with its neighbour's box.
    const float r = b.x_max + 0.001f;
    const float h = hi + 0.001f;
    // The five spots are right of the item, beyond it across the roll, diagonal to both, and the
    // first two slid back to the roll's edge and to its start. An obstacle hanging over the
    // blank's edge can give negative values, which CandidateWalk does not accept.
    for (Point2 p : {Point2{r, lo}, Point2{b.x_min, h}, Point2{r, h}, Point2{r, 0.0f}, Point2{0.0f, h}}) {
      if (std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0.0f && p.y >= 0.0f) beside.push_back(p);
    }
  });
  // CandidateWalk merges this list with its grid by x, then y, and the early break below relies on
  // that order.
  std::stable_sort(beside.begin(), beside.end(),
                   [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // 4
  const colvane::DTransformation& pre = item.input_shape->pre_transform;
  const colvane::SPSurrogate& surrogate = *item.shape->surrogate;
  if (buffer.points.size() != item.shape->points.size()) buffer = *item.shape;  // preallocated
  // Angles are tried in turn and the first success wins, so a spot at 0 degrees is taken even if
  // 90 degrees would allow one nearer the start.
  for (float angle : rotation_set(request.rotations)) {
    const RotatedBox box = rotated_bbox(cleaned, angle);
    if (box.width > length || box.height > width) continue;
    const float rad = angle * deg_to_rad;
    CandidateWalk walk(step, nx, ny, beside);
    Point2 p;
    bool on_grid = false;
    while (walk.next(p, on_grid)) {
      const float x = std::max(p.x, 0.001f);
      if (x + box.width > length) break;  // every later point lies further along the roll
      float y = std::max(p.y, 0.001f);
      // Turns the distance from the high edge back into the box's lower y. With width 24, height 4
      // and y 0.001 the box runs from 19.999 to 23.999.
      if (high) y = (width - box.height) - y;
      if (y < 0.0f || y + box.height > width) {
        // Both limits only get worse further along y: the rest of this grid column fails too.
        if (on_grid) walk.skip_grid_column();
        continue;
      }
      // The turned box starts at (x0, y0), often negative, so subtracting that corner lands the
      // box exactly on (x, y).
      const float tx = x - box.x0;
      const float ty = y - box.y0;
      const colvane::DTransformation d = colvane::internal_d_transformation(colvane::DTransformation{tx, ty, rad}, pre);
      const colvane::Transformation t = colvane::transformation_from_d(d);
      // The surrogate is tested first, so the full shape is transformed and checked only at spots
      // that pass it.
      if (problem.layout.cde.detect_surrogate_collision(surrogate, t)) continue;
      colvane::transform_shape_into(buffer, *item.shape, t);
      if (problem.layout.cde.detect_poly_collision(buffer)) continue;
      return Found{rad, tx, ty, d};
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<PlaceReply, std::string> place(const PlaceRequest& request, std::shared_ptr<const colvane::Clock> clock,
                                             std::shared_ptr<const colvane::Clock> preparation_clock) {
  // 1, 2, 3
  const colvane::Instant started = clock->now();
  if (request.parts.empty()) return std::unexpected(std::string("Nothing to place — select a part first"));
  const float width = request.roll_width_in;
  const float length = request.roll_length_in;
  // The negated comparisons also refuse values that are not a number, which a plain "<= 0" would
  // let through.
  if (!(width > 0.0f) || !(length > 0.0f) || std::isinf(width) || std::isinf(length)) {
    return std::unexpected(std::string("The blank must have a width and a length"));
  }
  // 4
  colvane::ExtSPInstance ext;
  ext.name = "zeft-place";
  ext.strip_height = width;
  std::size_t obstacles = 0;
  float obstacles_right = 0.0f;
  for (const Outline& o : request.obstacles) {
    auto cleaned = clean_outline(o);
    // Unusable obstacles are passed over silently, whereas an unusable part below ends the request
    // with a message naming it.
    if (!cleaned || std::fabs(shoelace_area(*cleaned)) < min_part_area) continue;
    const Box b = box_of(*cleaned);
    // Obstacles wholly off the blank are left out; one that only touches an edge is kept.
    if (!(b.y0 <= width && b.y1 >= 0.0f && b.x1 >= 0.0f && b.x0 <= length)) continue;
    colvane::ExternalItem item;
    item.allowed_orientations = std::vector<float>{0.0f};
    item.shape = part_items(*cleaned, {});
    item.id = ext.items.size();
    item.demand = 1;
    ext.items.push_back(std::move(item));
    ++obstacles;
    obstacles_right = std::max(obstacles_right, b.x1);
  }
  // 5
  std::vector<Outline> cleaned_parts;
  for (const NestPart& part : request.parts) {
    auto cleaned = clean_outline(part.outline);
    if (!cleaned) return std::unexpected(fmt::format("part {} has no usable outline", part.id));
    if (std::fabs(shoelace_area(*cleaned)) < min_part_area) {
      return std::unexpected(fmt::format("\"{}\" has no area to place — it is a line or a sliver, not a part", part.id));
    }
    colvane::ExternalItem item;
    item.allowed_orientations = rotation_set(request.rotations);
    item.shape = part_items(*cleaned, {});
    item.id = ext.items.size();
    item.demand = 1;
    ext.items.push_back(std::move(item));
    cleaned_parts.push_back(std::move(*cleaned));
  }
  // 6
  std::shared_ptr<const colvane::StripInstance> instance;
  try {
    const colvane::Instant prep_started = preparation_clock->now();
    const colvane::WorkLimit limit(
        preparation_clock, prep_started + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::duration<double>(place_preparation_limit_secs)));
    auto imported = colvane::import_instance_within(ext, pelorin::default_optimizer_config.instance, limit);
    if (!imported && imported.error().timed_out_item) {
      // Items are the kept obstacles first, then the parts in request order.
      const std::size_t item = *imported.error().timed_out_item;
      // The first test guards the unsigned subtraction, which would wrap around for an obstacle's
      // index.
      const std::string who = item >= obstacles && item - obstacles < request.parts.size()
                                  ? request.parts[item - obstacles].id
                                  : std::string("one of the parts");
      return std::unexpected(
          unpreparable_part_text(who, preparation_too_long_cause(place_preparation_limit_secs)));
    }
    if (!imported) return std::unexpected(fmt::format("the geometry could not be placed: {}", imported.error().text));
    instance = std::make_shared<const colvane::StripInstance>(std::move(*imported));
  } catch (const colvane::BrokenInvariant& e) {
    return std::unexpected(fmt::format(
        "the geometry could not be placed ({}) — one of the contours has a feature the nesting engine cannot hold",
        e.message()));
  }
  // 7
  // The engine's strip is the blank, cut short where no first fit can reach: a
  // free spot always exists just right of everything on the blank, so no part
  // ends beyond the obstacles' right edge plus every part's diagonal. A blank
  // of 1e30 in would otherwise make a container the engine cannot build.
  float reach = obstacles_right + 1.0f;
  for (const Outline& c : cleaned_parts) {
    // The diagonal bounds the part's length along the roll at every angle. With obstacles ending
    // at 10 and one 3 x 4 part, the reach is 10 + 1 + 5 + 0.002 = 16.002.
    const RotatedBox b = rotated_bbox(c, 0.0f);
    reach += std::hypot(b.width, b.height) + 0.002f;
  }
  const float strip_length = std::min(length, reach);
  colvane::SPProblem problem = colvane::SPProblem::create(instance, clock);
  problem.change_strip_width(strip_length);
  for (std::size_t i = 0; i < obstacles; ++i) {
    // An empty move leaves the obstacle where the request has it; only the engine's pre-transform
    // has to be accounted for.
    problem.place_item(i, colvane::internal_d_transformation(colvane::DTransformation::empty(),
                                                             instance->items[i].input_shape->pre_transform));
  }
  // 8
  std::vector<std::size_t> order(request.parts.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<float> areas;
  for (const Outline& c : cleaned_parts) areas.push_back(std::fabs(shoelace_area(c)));
  // Sorts indexes into the request, not item ids. Being stable, it keeps parts of equal area in
  // request order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
  PlaceReply reply;
  colvane::SimplePolygon buffer;
  for (std::size_t p : order) {
    const std::size_t item_id = obstacles + p;
    std::optional<Found> found;
    try {
      found = search_part(problem, instance->items[item_id], cleaned_parts[p], request, strip_length, buffer);
    } catch (const colvane::BrokenInvariant& e) {
      return std::unexpected(fmt::format("The nesting engine stopped while placing \"{}\" ({}). Nothing has been moved.",
                                         request.parts[p].id, e.message()));
    }
    if (!found) {
      // A part without a spot is listed and the loop goes on, since a smaller one may still fit.
      reply.unplaced.push_back(request.parts[p].id);
      continue;
    }
    problem.place_item(item_id, found->d);
    // Each part is placed once, so its copy number is 0; the angle goes back to degrees for the
    // reply.
    reply.placements.push_back(Placement{request.parts[p].id, 0, found->rotation_rad * rad_to_deg, found->tx, found->ty});
  }
  // 9, 10, 11
  float used = 0.0f;
  // Obstacles are placed items too, so the used length reaches at least to the right edge of the
  // furthest one, even with no part placed.
  problem.for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& placed) {
    used = std::max(used, placed.shape->bbox.x_max);
  });
  reply.used_length_in = used;
  reply.seconds = seconds_since(started, clock->now());
  return reply;
}

}  // namespace zeft::nesting
