#pragma once
// Shape preparation: an outline is centred by its pre-transformation and
// optionally simplified to fewer vertices, with narrow concave notches closed.
// Items are prepared in `Grow` mode, where every step may only add area, so
// the prepared outline contains the input; containers use `Shrink`.
//
// The engine never offsets an outline (outlines arrive already grown by half
// the gap between parts): `offset_distance` is carried and never read.
//
// Runs once per item at import, never while optimising. Log lines go to the
// target colvane::geometry::shape_modification at Info.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "entities/work_limit.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

enum class ShapeModifyMode : std::uint8_t {
  Grow,    // items: the result contains the input
  Shrink,  // containers: the result lies inside the input
};

struct ConcavityClosing {
  float concavity_distance_ratio = 0.0f;  // longest closing chord, share of the diameter
  float concavity_area_ratio = 0.0f;      // largest closed area, share of the area

  friend bool operator==(const ConcavityClosing&, const ConcavityClosing&) noexcept = default;
};

struct ShapeModifyConfig {
  std::optional<float> simplify_tolerance;  // largest relative change of area
  std::optional<float> offset_distance;     // never set in this system; not read
  std::optional<ConcavityClosing> concavity_closing;  // only with simplify_tolerance

  friend bool operator==(const ShapeModifyConfig&, const ShapeModifyConfig&) noexcept = default;
};

// The input outline of an item or container, shared by reference count.
struct InputShape {
  SharedPolygon shape;            // as the caller supplied it
  DTransformation pre_transform;  // applied first (items: centred on the centroid)
  ShapeModifyConfig config;
  ShapeModifyMode mode = ShapeModifyMode::Grow;
};

using SharedInputShape = std::shared_ptr<const InputShape>;

// Three consecutive vertex indices; debug text "Corner(p, c, n)".
struct Corner {
  std::size_t prev = 0;
  std::size_t cur = 0;
  std::size_t next = 0;

  friend bool operator==(const Corner&, const Corner&) noexcept = default;
};

std::string debug_text(const Corner& c);

struct SimplifyCandidate {
  enum class Kind : std::uint8_t {
    ConcaveCorner,    // remove a concave corner's point
    CollinearCorner,  // remove a point on a straight run
    ConvexPair,       // replace two consecutive convex points by the meeting point X of their outer edges
  };
  Kind kind = Kind::CollinearCorner;
  Corner first;   // the corner (or the first of the pair)
  Corner second;  // the second of a ConvexPair
  std::optional<Point> x;  // X of a ConvexPair, when both edges meet beyond the pair
  float cost = 0.0f;
};

// Centres, then (with a tolerance) simplifies, closes concavities and
// simplifies again with a tenth of the tolerance. The result has no surrogate.
// A limit is polled throughout (WorkLimit::check throws PreparationStopped).
std::expected<SimplePolygon, std::string> prepare_shape(const InputShape& input, const WorkLimit* limit = nullptr);
// At most N steps while 4 or more points remain, cheapest valid candidate
// first, each step kept only while the area stays within the tolerance.
SimplePolygon simplify_shape(const SimplePolygon& shape, ShapeModifyMode mode, float tolerance,
                             const WorkLimit* limit = nullptr);
// Closes notches whose mouth is at most distance_ratio of the diameter wide
// and whose area is at most area_ratio of the area, one chord per pass.
SimplePolygon close_concavities(const SimplePolygon& shape, ShapeModifyMode mode, float distance_ratio,
                                float area_ratio, const WorkLimit* limit = nullptr);

}  // namespace colvane
