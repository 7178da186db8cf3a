/*
 * Moves placed parts into the holes of other placed parts to shorten the used strip. fill_holes
 * takes guests from the right end of the layout and searches the holes on a grid, with one engine
 * layout per placed hole that collects its guests. Each insertion is recorded relative to its
 * host, so that renest_remaining can nest the other parts anew and attach_insertions can put the
 * guests back wherever their hosts ended up. finish_into_holes runs this sequence and, when no
 * insertion comes of it, nests the whole request once more.
 */
#include "holes/holes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "entities/container.hpp"
#include "entities/layout.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/simple_polygon.hpp"
#include "geometry/transformation.hpp"
#include "outline/outline.hpp"
#include "place/candidate_walk.hpp"

namespace zeft::nesting {

namespace {

// An empty outline gives minus infinity, which has no effect on a maximum taken over several
// outlines.
float max_x(const Outline& o) {
  float m = -INFINITY;
  for (const Point2& p : o) m = std::max(m, p.x);
  return m;
}

// The layout of one (host placement, hole) pair, built on first use.
struct HoleLayout {
  colvane::Container container;
  // Guests stay registered here, so a later guest in the same hole has to avoid the earlier ones.
  colvane::Layout layout;
};

// Makes the hole's outline the outer boundary of a container, as the strip's rectangle is
// elsewhere. An outline that cannot be cleaned or turned into a polygon or container gives no
// layout, and the caller goes on to the next hole.
std::optional<HoleLayout> build_hole_layout(std::size_t id, const Outline& moved_hole, const colvane::CDEConfig& cde) {
  auto cleaned = clean_outline(moved_hole);
  if (!cleaned) return std::nullopt;
  auto polygon = colvane::polygon_from_points(engine_points(*cleaned));
  if (!polygon) return std::nullopt;
  colvane::InputShape outer;
  outer.shape = std::make_shared<const colvane::SimplePolygon>(std::move(*polygon));
  outer.pre_transform = colvane::DTransformation::empty();
  outer.config = colvane::ShapeModifyConfig{};  // no simplification
  outer.mode = colvane::ShapeModifyMode::Shrink;
  auto container = colvane::container_new(id, outer, {}, cde);
  if (!container) return std::nullopt;
  // Must come before the return, which moves the container away.
  colvane::Layout layout = colvane::layout_new(*container);
  return HoleLayout{std::move(*container), std::move(layout)};
}

// Holds one position in two forms: rotation and translation for the part's outline as requested,
// and `d` for the engine's version of the shape.
struct Spot {
  float rotation_rad = 0.0f;
  float tx = 0.0f;
  float ty = 0.0f;
  colvane::DTransformation d;  // the item's own placement
};

// The first free spot of the guest in the hole on the grid of the rules.
std::optional<Spot> search_hole(const colvane::Layout& layout, const colvane::Item& guest_item,
                                const Outline& guest_outline, const Outline& moved_hole, RotationMode rotations,
                                colvane::SimplePolygon& buffer) {
  float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
  for (const Point2& p : moved_hole) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  const float width = maxx - minx;
  const float height = maxy - miny;
  // A hole without extent, or with NaN in its size, has no grid to search.
  if (!(width > 0.0f) || !(height > 0.0f)) return std::nullopt;
  const float cap = std::max(width, height) * 0.125f;
  const float wide_maxx = maxx + 0.000001f;
  const float wide_maxy = maxy + 0.000001f;
  const colvane::DTransformation& pre = guest_item.input_shape->pre_transform;
  const colvane::SPSurrogate& surrogate = *guest_item.shape->surrogate;
  // The caller's scratch polygon is reused from one guest to the next and set up again only when
  // the number of points differs.
  if (buffer.points.size() != guest_item.shape->points.size()) buffer = *guest_item.shape;  // preallocated

  // The first hit wins: angles in the order of the set, then columns from the left, then rows from
  // the bottom.
  for (float angle : rotation_set(rotations)) {
    const RotatedBox box = rotated_bbox(guest_outline, angle);
    if (box.width > width || box.height > height) continue;
    // The step is half the box's shorter side, held between 0.25 and 2, then capped at an eighth
    // of the hole's longer side. In a 10 by 6 hole the cap is 1.25: a 3 by 1 box gets 0.5, and an
    // 8 by 5 box gets 2.5, then 2, then 1.25.
    float s = std::clamp(0.5f * std::min(box.width, box.height), 0.25f, 2.0f);
    if (cap < s) s = cap;
    // The cap can pull the step below 0.25 in a small hole, so this floor keeps it away from zero.
    if (s < 0.001f) s = 0.001f;
    const std::int64_t nx = grid_count(width - box.width, s);
    const std::int64_t ny = grid_count(height - box.height, s);
    const float rad = angle * deg_to_rad;
    // Both loops include their upper count, so a box exactly as wide as the hole still gets its
    // one column. Positions grow with the index, which is why the checks below can break and need
    // not continue.
    for (std::int64_t ix = 0; ix <= nx; ++ix) {
      const float x = minx + static_cast<float>(ix) * s;
      if (x + box.width > wide_maxx) break;
      for (std::int64_t iy = 0; iy <= ny; ++iy) {
        const float y = miny + static_cast<float>(iy) * s;
        if (y + box.height > wide_maxy) break;
        // The box's lower left corner lies at (x0, y0) from the guest's origin. With x0 = -1, a
        // corner wanted at x = 5 needs a translation of 6.
        const float tx = x - box.x0;
        const float ty = y - box.y0;
        const colvane::DTransformation d =
            colvane::internal_d_transformation(colvane::DTransformation{tx, ty, rad}, pre);
        const colvane::Transformation t = colvane::transformation_from_d(d);
        // The surrogate can only reject. A spot is accepted after the full polygon has passed too,
        // and most of the transforming is saved when the surrogate already collides.
        if (layout.cde.detect_surrogate_collision(surrogate, t)) continue;
        colvane::transform_shape_into(buffer, *guest_item.shape, t);
        if (layout.cde.detect_poly_collision(buffer)) continue;
        return Spot{rad, tx, ty, d};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

HoleFilling fill_holes(const NestRequest& request, const colvane::StripInstance& instance,
                       const std::vector<std::size_t>& part_of_item, const IndexedPlacements& plain, float w,
                       const NestServices& services) {
  // Returned whenever filling brings no gain. The empty insertion list is how the caller
  // recognizes it.
  const HoleFilling unchanged{plain, {}, w, false};
  const std::size_t n = plain.placements.size();
  // 1: every placement must name a part of the request.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = plain.parts[i];
    if (p >= request.parts.size() || request.parts[p].id != plain.placements[i].id) return unchanged;
  }
  // Inverts part_of_item. A part without an item stays empty: it cannot be a guest, but its holes
  // can still take some.
  std::vector<std::optional<std::size_t>> item_of_part(request.parts.size());
  for (std::size_t item = 0; item < part_of_item.size(); ++item) item_of_part[part_of_item[item]] = item;

  IndexedPlacements work = plain;
  // 2, 3
  std::vector<Outline> placed(n);
  std::vector<float> right(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Placement& pl = work.placements[i];
    placed[i] = rotate_translate(request.parts[work.parts[i]].outline, pl.rotation_deg, pl.translation_x,
                                 pl.translation_y);
    right[i] = max_x(placed[i]);
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // The parts that reach furthest right go first, since they set the used length. The stable sort
  // keeps placement order among equal right ends, so the result is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return right[a] > right[b]; });

  // 4
  std::vector<bool> moved(n, false), host(n, false);
  std::map<std::pair<std::size_t, std::size_t>, HoleLayout> layouts;
  std::vector<HoleInsertion> insertions;
  colvane::SimplePolygon buffer;
  for (std::size_t g : order) {
    // Nesting goes one level deep: a host is never moved and a moved part never becomes a host.
    // Each insertion can then be stored relative to a part that stays on the strip.
    if (moved[g] || host[g]) continue;
    const std::size_t guest_part = work.parts[g];
    if (!item_of_part[guest_part]) continue;
    const colvane::Item& guest_item = instance.items[*item_of_part[guest_part]];
    if (!guest_item.shape || !guest_item.shape->surrogate) continue;
    const Outline& guest_outline = request.parts[guest_part].outline;
    const float guest_area = std::fabs(shoelace_area(guest_outline));
    bool done = false;
    for (std::size_t h = 0; h < n && !done; ++h) {
      if (h == g || moved[h]) continue;
      const Placement hp = work.placements[h];
      const NestPart& host_part = request.parts[work.parts[h]];
      for (std::size_t k = 0; k < host_part.holes.size() && !done; ++k) {
        const Outline& hole = host_part.holes[k];
        if (hole.size() < 3) continue;
        const Outline moved_hole = rotate_translate(hole, hp.rotation_deg, hp.translation_x, hp.translation_y);
        // A cheap test before any layout is built: a hole no larger than the guest cannot hold it.
        if (!(std::fabs(shoelace_area(moved_hole)) > guest_area)) continue;
        // A layout can be reused for later guests because its host stays put: if the host is
        // itself moved into a hole, the check above skips it from then on.
        auto it = layouts.find({h, k});
        if (it == layouts.end()) {
          auto built = build_hole_layout(h * 64 + k, moved_hole, instance.strip.config);
          if (!built) continue;
          it = layouts.emplace(std::make_pair(h, k), std::move(*built)).first;
        }
        auto spot = search_hole(it->second.layout, guest_item, guest_outline, moved_hole, request.rotations, buffer);
        if (!spot) continue;
        // Registers the guest in the hole so that the next search treats it as an obstacle.
        colvane::layout_place_item(it->second.layout, *guest_item.shape, guest_item.id, spot->d);
        Placement& gp = work.placements[g];
        gp.rotation_deg = spot->rotation_rad * rad_to_deg;
        gp.translation_x = spot->tx;
        gp.translation_y = spot->ty;
        // Kept current because the used length below is measured on these outlines.
        placed[g] = rotate_translate(guest_outline, gp.rotation_deg, gp.translation_x, gp.translation_y);
        // The guest's translation in the host's frame: turned back by the host's rotation.
        const Outline local = rotate_translate({Point2{gp.translation_x - hp.translation_x,
                                                       gp.translation_y - hp.translation_y}},
                                               -hp.rotation_deg, 0.0f, 0.0f);
        // With a host at (10, 5) turned by 90 degrees and a guest at (10, 7), the offset (0, 2)
        // turns back to (2, 0) in the host's frame.
        insertions.push_back(HoleInsertion{gp.id, hp.id, k, local[0].x, local[0].y, gp.copy, hp.copy,
                                           gp.rotation_deg - hp.rotation_deg, guest_part, work.parts[h]});
        moved[g] = true;
        host[h] = true;
        done = true;
      }
    }
  }
  // 5
  float z = 0.0f;
  // The right end of the layout with the guests moved and everything else left where it was.
  for (const Outline& o : placed) z = std::max(z, max_x(o));
  // 6
  if (insertions.empty()) return unchanged;
  // 7
  auto renested = renest_remaining(request, insertions, services);
  // A new nesting counts only if it saves more than half a percent: for w = 100 it must use less
  // than 99.5. It holds just the remaining parts, so the flag is false and the guests have to be
  // attached later.
  if (renested && renested->reply.used_length_in < 0.995f * w) {
    return HoleFilling{IndexedPlacements{std::move(renested->reply.placements), std::move(renested->parts)},
                       std::move(insertions), renested->reply.used_length_in, false};
  }
  // The in-place result is used only when nesting again gave no reply at all. A reply that saves
  // too little leads to the unchanged layout, even if z is below w.
  if (!renested && z < w) return HoleFilling{std::move(work), std::move(insertions), z, true};
  return unchanged;
}

std::optional<IndexedReply> renest_remaining(const NestRequest& request, const std::vector<HoleInsertion>& insertions,
                                             const NestServices& services) {
  NestRequest sub = request;
  sub.parts.clear();
  // Switched off so that the inner nesting does not start filling holes itself.
  sub.into_holes = false;
  std::vector<std::size_t> original;  // sub-request position -> request position
  for (std::size_t p = 0; p < request.parts.size(); ++p) {
    std::uint64_t moved = 0;
    for (const HoleInsertion& ins : insertions) moved += ins.guest_part == p ? 1 : 0;
    // A part whose copies all sit in holes is dropped. This also keeps the unsigned subtraction
    // below from wrapping around.
    if (moved >= request.parts[p].quantity) continue;
    NestPart part = request.parts[p];
    part.quantity = static_cast<std::uint32_t>(part.quantity - moved);
    sub.parts.push_back(std::move(part));
    original.push_back(p);
  }
  if (sub.parts.empty()) return std::nullopt;
  auto reply = nest_indexed(sub, /*inner=*/true, services);
  if (!reply) return std::nullopt;
  // Back to the request's positions, and to the copy numbers that stayed.
  for (std::size_t i = 0; i < reply->parts.size(); ++i) {
    // The reply counts positions in the shortened request, so they are mapped back before anyone
    // compares them with the original parts.
    const std::size_t p = original.at(reply->parts[i]);
    reply->parts[i] = p;
    std::vector<std::uint32_t> gone;
    for (const HoleInsertion& ins : insertions) {
      if (ins.guest_part == p) gone.push_back(ins.guest_copy);
    }
    // Sorted for the binary search below.
    std::sort(gone.begin(), gone.end());
    std::uint32_t number = 0;
    // The inner nesting numbers its copies from 0, while the request's numbering has gaps where
    // copies moved. With copies 1 and 2 gone, inner copy 0 stays 0 and inner copy 1 becomes 3.
    std::uint32_t left = reply->reply.placements[i].copy;  // the left-th number not moved
    for (;; ++number) {
      if (std::binary_search(gone.begin(), gone.end(), number)) continue;
      if (left == 0) break;
      --left;
    }
    reply->reply.placements[i].copy = number;
  }
  return std::move(*reply);
}

void attach_insertions(IndexedPlacements& layout, const std::vector<HoleInsertion>& insertions) {
  for (const HoleInsertion& ins : insertions) {
    for (std::size_t i = 0; i < layout.placements.size(); ++i) {
      // Copied by value because the push_back below may reallocate the vector and leave a
      // reference dangling.
      const Placement host = layout.placements[i];
      if (layout.parts[i] != ins.host_part || host.copy != ins.host_copy) continue;
      // Turns the stored offset by the host's new rotation and adds the host's position. An offset
      // of (2, 0) on a host at (4, 1) turned by 180 degrees puts the guest at (2, 1), up to
      // rounding.
      const float h = host.rotation_deg * deg_to_rad;
      const float c = std::cos(h);
      const float s = std::sin(h);
      const float lxc = ins.local_x * c;
      const float lys = ins.local_y * s;
      const float lxs = ins.local_x * s;
      const float lyc = ins.local_y * c;
      layout.placements.push_back(Placement{ins.guest_id, ins.guest_copy, host.rotation_deg + ins.local_rotation,
                                            host.translation_x + (lxc - lys), host.translation_y + (lxs + lyc)});
      // The two vectors are parallel, so each new placement needs its part at the same index.
      layout.parts.push_back(ins.guest_part);
      break;
    }
  }
}

FinishedLayout finish_into_holes(const NestRequest& request, const colvane::StripInstance& instance,
                                 const std::vector<std::size_t>& part_of_item, IndexedPlacements plain, float w,
                                 const NestServices& services) {
  HoleFilling fill = fill_holes(request, instance, part_of_item, plain, w, services);
  float area = 0.0f;
  for (const HoleInsertion& ins : fill.insertions) {
    // Sums the area of the guests alone, from the cleaned outline where there is one and from the
    // given outline otherwise.
    auto cleaned = clean_outline(request.parts[ins.guest_part].outline);
    area += std::fabs(shoelace_area(cleaned ? *cleaned : request.parts[ins.guest_part].outline));
  }
  if (!fill.insertions.empty()) {
    // An in-place layout already contains the guests at their new spots, and attaching them would
    // place them twice.
    if (!fill.in_place) attach_insertions(fill.layout, fill.insertions);
    return FinishedLayout{std::move(fill.layout), fill.used_length, fill.insertions.size(), area};
  }
  // Without insertions nothing is left out, so this nests the complete request with hole filling
  // off. If that fails too, the layout passed in is returned with its length w.
  auto whole = renest_remaining(request, {}, services);
  if (whole) {
    return FinishedLayout{IndexedPlacements{std::move(whole->reply.placements), std::move(whole->parts)},
                          whole->reply.used_length_in, 0, 0.0f};
  }
  return FinishedLayout{std::move(plain), w, 0, 0.0f};
}

}  // namespace zeft::nesting
