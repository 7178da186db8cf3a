/*
 * Builds small fixtures for the engine tests and looks inside the resulting quadtree. Shapes are
 * made as shared polygons, wrapped as hazards and given to an engine whose exterior hazard is the
 * container's own outline.
 */
#pragma once
// Test helpers for the collision-detection tests.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision_detection/cd_engine.hpp"
#include "geometry/broken_invariant.hpp"

namespace colvane::test {

inline SharedPolygon shared(std::vector<Point> pts) {
  auto s = SimplePolygon::create(std::move(pts));
  // An outline that create refuses throws here, so a test never runs on a missing shape.
  if (!s) throw std::runtime_error(s.error());
  return std::make_shared<const SimplePolygon>(std::move(*s));
}

inline SharedPolygon shared_rect(float x0, float y0, float x1, float y1) {
  return std::make_shared<const SimplePolygon>(polygon_from_rect(Rect{x0, y0, x1, y1}));
}

inline CDEngine engine_for(const SharedPolygon& container, CDEConfig config = CDEConfig{}) {
  return CDEngine::create(container->bbox, {Hazard{HazardEntity::exterior(), container, false}}, config);
}

// The key's version is fixed at 1, so copies that must differ by key need different slots.
inline Hazard placed(std::size_t item_id, const SharedPolygon& shape, std::uint32_t slot = 1) {
  return Hazard{HazardEntity::placed_item(item_id, DTransformation{}, PlacedItemKey{slot, 1}), shape, true};
}

// The node reached by following quadrant indices from the root.
inline const QTNode& node_at(const QTNode& root, std::initializer_list<int> path) {
  // The path {2, 0} goes to the root's child 2, then to that node's child 0.
  const QTNode* n = &root;
  for (int k : path) {
    if (!n->children) throw std::runtime_error("no children on the path");
    n = &(*n->children)[static_cast<std::size_t>(k)];
  }
  return *n;
}

// The pointer refers into the node's own records; it is null when the key has none.
inline const QTHazard* record_of(const QTNode& node, HazardKey key) {
  for (const QTHazard& r : node.hazards.records()) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

template <class F>
std::string broken_text(F&& f) {
  // Other exception types pass through to the test.
  try {
    f();
  } catch (const BrokenInvariant& e) {
    return e.message();
  }
  return "<no BrokenInvariant>";
}

}  // namespace colvane::test
