#pragma once
// Uniform sampling of placements whose rotated bounding box lies inside a
// limit box and whose reference point lies inside a sample box.
//
// For each rotation the item's collision outline is rotated about its
// reference point (the origin of its local frame) and boxed (R). The
// reference point may then range over
//   x in [max(sample.x_min, limit.x_min - R.x_min), min(sample.x_max, limit.x_max - R.x_max)]
// and y likewise. A rotation gets an entry only when both ranges have their
// upper bound strictly above the lower one, so an item too large for the box
// at every rotation gives an empty sampler.
//
// Drawing picks an entry uniformly, then x and y uniformly in their ranges.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "entities/item.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/simple_polygon.hpp"

namespace pelorin {

// The 16 angles k * 0.3926991 (pi/8), k = 0..15, tried for a freely rotating item.
std::span<const float> free_rotation_angles() noexcept;
// The single angle 0 of an item without rotation.
std::span<const float> no_rotation_angles() noexcept;
// The rotations a sampler tries for an item: [0], the 16 free angles, or the
// item's own list in its order.
std::span<const float> sampler_rotations(const colvane::AllowedRotations& rotations) noexcept;

class UniformSampler {
 public:
  struct Entry {
    float x_lower = 0.0f;
    float x_upper = 0.0f;
    float y_lower = 0.0f;
    float y_upper = 0.0f;
    float rotation = 0.0f;
  };

  UniformSampler() = default;
  UniformSampler(const colvane::SimplePolygon& shape, std::span<const float> rotations,
                 const colvane::Rect& sample_box, const colvane::Rect& limit_box);

  // Recomputes the entries in place (storage is kept; allocation-free once it
  // has held as many entries).
  void rebuild(const colvane::SimplePolygon& shape, std::span<const float> rotations,
               const colvane::Rect& sample_box, const colvane::Rect& limit_box);

  bool empty() const noexcept { return entries_.empty(); }
  std::span<const Entry> entries() const noexcept { return entries_; }

  // A placement drawn uniformly; the sampler must not be empty.
  template <class Rng>
  colvane::DTransformation sample(Rng& rng) const {
    const Entry& e = entries_[static_cast<std::size_t>(rng.uniform_index(entries_.size()))];
    const float x = rng.uniform_float(e.x_lower, e.x_upper);
    const float y = rng.uniform_float(e.y_lower, e.y_upper);
    colvane::DTransformation d;
    d.tx = x;
    d.ty = y;
    d.rotation = e.rotation;
    return d;
  }

 private:
  std::vector<Entry> entries_;
};

// The bounding box of the shape rotated by theta about the origin.
colvane::Rect rotated_bbox(const colvane::SimplePolygon& shape, float theta);

}  // namespace pelorin
