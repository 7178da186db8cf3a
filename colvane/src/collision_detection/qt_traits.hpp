#pragma once
// What the node-level queries need of a query shape (an edge or a circle):
// which quadrants it touches and whether it meets a Partial record.
#include <array>

#include "collision_detection/qt_hazard.hpp"

namespace colvane {

// One flag per quadrant (upper right, upper left, lower left, lower right).
std::array<bool, 4> edge_quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& quadrant_rects);
std::array<bool, 4> circle_quadrants(const Circle& c, const std::array<Rect, 4>& quadrant_rects);
// An edge against a Partial record: a proper crossing with one of its edges.
bool partial_edge_collides(const QTHazard& record, const Edge& e);
// A circle against a Partial record: one of its edges within the radius.
bool circle_partial_collides(const QTHazard& record, const Circle& c);

template <class T>
struct QTQueryTraits;

template <>
struct QTQueryTraits<Edge> {
  static std::array<bool, 4> quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& q) {
    return edge_quadrants(e, node_rect, q);
  }
  static bool collides(const QTHazard& record, const Edge& e) { return partial_edge_collides(record, e); }
};

template <>
struct QTQueryTraits<Circle> {
  static std::array<bool, 4> quadrants(const Circle& c, const Rect&, const std::array<Rect, 4>& q) {
    return circle_quadrants(c, q);
  }
  static bool collides(const QTHazard& record, const Circle& c) { return circle_partial_collides(record, c); }
};

}  // namespace colvane
