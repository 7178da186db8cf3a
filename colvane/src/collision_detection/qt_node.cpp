/*
 * Keeps a quadtree of hazards consistent as hazards are added and removed. A node stores its own
 * record of a hazard, while its children store that record constricted to their quadrants.
 * Additions hand a record to the children before storing it, and removals erase it from the top
 * down, pruning subtrees that no longer hold detail.
 */
#include "collision_detection/qt_node.hpp"

namespace colvane {

QTNode::QTNode(const QTNode& other)
    : rect(other.rect), level(other.level), cd_threshold(other.cd_threshold), hazards(other.hazards) {
  // Copying the array runs this constructor for each child, so the copy recurses down to the
  // leaves.
  if (other.children) children = std::make_unique<std::array<QTNode, 4>>(*other.children);
}

// Assigns into the nodes and record lists already here, so copying a tree
// over one of a similar shape reuses their storage.
QTNode& QTNode::operator=(const QTNode& other) {
  if (this == &other) return *this;
  rect = other.rect;
  level = other.level;
  cd_threshold = other.cd_threshold;
  hazards = other.hazards;
  if (!other.children) {
    children.reset();
  } else if (children) {
    for (std::size_t k = 0; k < 4; ++k) (*children)[k] = (*other.children)[k];
  } else {
    children = std::make_unique<std::array<QTNode, 4>>(*other.children);
  }
  return *this;
}

namespace {

std::array<Rect, 4> child_rects(const QTNode& node) {
  if (node.children) {
    const auto& c = *node.children;
    return {c[0].rect, c[1].rect, c[2].rect, c[3].rect};
  }
  return quadrants(node.rect);
}

// Needs node.children to be set. Parts with presence None are dropped, so a child lists only
// hazards that reach its quadrant.
void distribute(QTNode& node, const QTHazard& record, const HazardMap& hazards) {
  auto parts = constrict(record, child_rects(node), hazards);
  for (std::size_t k = 0; k < 4; ++k) {
    if (parts[k].presence != QTHazPresence::None) qt_add_hazard((*node.children)[k], std::move(parts[k]), hazards);
  }
}

}  // namespace

void qt_add_hazard(QTNode& node, QTHazard&& record, const HazardMap& hazards) {
  // Entire records alone never cause a split. A node at level 1 gets children at level 0, which
  // stay leaves.
  if (!node.children && node.level > 0 && record.presence == QTHazPresence::Partial) {
    const auto rects = quadrants(node.rect);
    const auto child_level = static_cast<std::uint8_t>(node.level - 1);
    node.children = std::make_unique<std::array<QTNode, 4>>(std::array<QTNode, 4>{
        QTNode(rects[0], child_level, node.cd_threshold), QTNode(rects[1], child_level, node.cd_threshold),
        QTNode(rects[2], child_level, node.cd_threshold), QTNode(rects[3], child_level, node.cd_threshold)});
    // Without this pass the new children would lack the hazards registered while the node was a
    // leaf.
    for (const QTHazard& existing : node.hazards.records()) distribute(node, existing, hazards);
  }
  // This must come before the move below, which gives the record away.
  if (node.children) distribute(node, record, hazards);
  node.hazards.add(std::move(record));
}

void qt_remove_hazard(QTNode& node, HazardKey key) {
  // Children only receive hazards their parent also stores, so a miss here ends the descent.
  if (!node.hazards.erase(key)) return;
  if (node.hazards.has_partial()) {
    if (node.children) {
      for (QTNode& child : *node.children) qt_remove_hazard(child, key);
    }
  } else {
    // The whole subtree goes at once, so the key need not be erased from it first.
    node.children.reset();
  }
}

// The starting node is not tested against `r`, so it is returned even when it does not contain it.
// A rectangle straddling a centre line fits no child and stops the descent there.
const QTNode& get_containing_node(const QTNode& node, const Rect& r) noexcept {
  const QTNode* current = &node;
  while (current->children) {
    const QTNode* next = nullptr;
    for (const QTNode& child : *current->children) {
      if (rect_contains_rect(child.rect, r)) {
        next = &child;
        break;
      }
    }
    if (next == nullptr) break;
    current = next;
  }
  return *current;
}

}  // namespace colvane
