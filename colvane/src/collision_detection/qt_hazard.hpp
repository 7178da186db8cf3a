#pragma once
// The record of one hazard inside one quadtree node.
#include <array>
#include <cstdint>
#include <vector>

#include "collision_detection/edge_pool.hpp"
#include "collision_detection/hazard.hpp"

namespace colvane {

enum class QTHazPresence : std::uint8_t {
  None,     // the hazard does not reach the node (never stored)
  Partial,  // the hazard's outline crosses the node
  Entire,   // the node lies wholly in the hazard's forbidden area
};

// Rank for ordering inside a node: Entire before Partial.
constexpr int presence_rank(QTHazPresence p) noexcept {
  return p == QTHazPresence::Entire ? 2 : (p == QTHazPresence::Partial ? 1 : 0);
}

// A record's edges, kept in per-thread pooled blocks.
using EdgeList = std::vector<Edge, PooledAllocator<Edge>>;

// The fields the queries read for every record come first, the entity (read
// only when a record is met) last.
struct QTHazard {
  Rect bbox;                // Partial: the box of the edges below
  HazardKey key;
  QTHazPresence presence = QTHazPresence::None;
  EdgeList edges;           // Partial: the outline's edges that meet the node, in outline order
  HazardEntity entity;

  std::size_t n_edges() const noexcept { return presence == QTHazPresence::Partial ? edges.size() : 0; }
};

// The record of a freshly registered hazard at the root: Partial with every
// edge of its outline.
QTHazard qt_hazard_from(const Hazard& hazard, HazardKey key);

// The four records of one hazard for the four quadrants of a node
// (quadrant order: upper right, upper left, lower left, lower right).
std::array<QTHazard, 4> constrict(const QTHazard& record, const std::array<Rect, 4>& quadrant_rects,
                                  const HazardMap& hazards);

// Whether an edge meets a rectangle: boxes overlap and an end point lies in
// it, or its corners are not all on one side of the edge's line.
bool edge_intersects_rect(const Edge& e, const Rect& r) noexcept;

}  // namespace colvane
