#pragma once
// A node of the hazard quadtree and the operations that change the tree.
#include <array>
#include <cstdint>
#include <memory>

#include "collision_detection/qt_hazard_vec.hpp"

namespace colvane {

struct QTNode {
  Rect rect;
  std::uint8_t level = 0;         // how many more times the node may split
  std::uint8_t cd_threshold = 0;  // partial edges above which collecting queries descend
  QTHazardVec hazards;
  // None, or four children in one block, in quadrant order: upper right,
  // upper left, lower left, lower right.
  std::unique_ptr<std::array<QTNode, 4>> children;

  QTNode() = default;
  QTNode(Rect r, std::uint8_t lvl, std::uint8_t threshold) : rect(r), level(lvl), cd_threshold(threshold) {}
  // Deep copy: every node and record (shapes stay shared through the hazard map).
  QTNode(const QTNode& other);
  QTNode& operator=(const QTNode& other);
  QTNode(QTNode&&) noexcept = default;
  QTNode& operator=(QTNode&&) noexcept = default;

  bool has_children() const noexcept { return children != nullptr; }
};

// Each quadrant's two side neighbours.
inline constexpr std::array<std::array<std::size_t, 2>, 4> quadrant_neighbours{{{1, 3}, {0, 2}, {1, 3}, {0, 2}}};

// Registers a record in a node and, recursively, in its children. A leaf
// above level 0 splits when a Partial record reaches it.
void qt_add_hazard(QTNode& node, QTHazard&& record, const HazardMap& hazards);
// Removes a hazard's records from a node and its descendants; children are
// dropped when the node keeps no Partial record.
void qt_remove_hazard(QTNode& node, HazardKey key);
// The deepest descendant (or the node itself) whose rectangle contains `r`.
const QTNode& get_containing_node(const QTNode& node, const Rect& r) noexcept;

}  // namespace colvane
