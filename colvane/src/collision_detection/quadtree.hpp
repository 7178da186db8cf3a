#pragma once
// Queries on the hazard quadtree. None of them allocates: quadrant rectangles
// and flags are locals and the traversal recurses at most quadtree_depth deep.
//
// First-hit queries answer the entity of the first hazard met: an Entire
// record at the front of a node answers at once; otherwise the touched
// quadrants are visited in quadrant order, and at a leaf the Partial records
// are tested in list order.
//
// Collecting queries add every hazard met to a collector. A node is descended
// into only when its partial-edge count exceeds cd_threshold; otherwise its
// own records are tested directly. A collector with done() ends the query
// as soon as it answers true after an insert.
#include <bit>
#include <optional>

#include "collision_detection/qt_node.hpp"
#include "collision_detection/qt_traits.hpp"

namespace colvane {

// What a collecting query needs of a collector. contains(key) also answers
// true for hazards the collector wants ignored (a moving copy's own).
template <class C>
concept QTCollector = requires(C& c, const C& cc, HazardKey k, const HazardEntity& e) {
  { cc.contains(k) } -> std::convertible_to<bool>;
  c.insert(k, e);
};

namespace detail {

template <class T>
std::optional<HazardEntity> qt_query(const QTNode& node, const T& query, const HazardKey* excluded) {
  const auto& records = node.hazards.records();
  for (const QTHazard& r : records) {
    if (r.presence != QTHazPresence::Entire) break;
    if (excluded == nullptr || r.key != *excluded) return r.entity;
  }
  if (node.children) {
    // A node's children are the quadrants of its rectangle.
    // Touched quadrants in quadrant order; an empty leaf would answer nothing.
    const auto& children = *node.children;
    for (unsigned bits = QTQueryTraits<T>::quadrant_bits(query, node.rect); bits != 0; bits &= bits - 1) {
      const QTNode& child = children[static_cast<std::size_t>(std::countr_zero(bits))];
      if (child.hazards.empty() && !child.children) continue;
      if (auto hit = qt_query(child, query, excluded)) return hit;
    }
    return std::nullopt;
  }
  for (const QTHazard& r : records) {
    if (r.presence != QTHazPresence::Partial) continue;
    if (excluded != nullptr && r.key == *excluded) continue;
    if (QTQueryTraits<T>::collides(r, query)) return r.entity;
  }
  return std::nullopt;
}

// A collector that can call a query off (it has seen enough).
template <class C>
bool collector_done(const C& collector) {
  if constexpr (requires { { collector.done() } -> std::convertible_to<bool>; }) {
    return collector.done();
  } else {
    return false;
  }
}

template <class T, QTCollector C>
void qt_collect(const QTNode& node, const T& query, C& collector) {
  if (node.children && node.hazards.n_partial_edges() > node.cd_threshold) {
    // Touched quadrants in quadrant order; a node without records adds nothing.
    const auto& children = *node.children;
    for (unsigned bits = QTQueryTraits<T>::quadrant_bits(query, node.rect); bits != 0; bits &= bits - 1) {
      const QTNode& child = children[static_cast<std::size_t>(std::countr_zero(bits))];
      if (!child.hazards.empty()) {
        qt_collect(child, query, collector);
        if (collector_done(collector)) return;
      }
    }
    return;
  }
  for (const QTHazard& r : node.hazards.records()) {
    if (collector.contains(r.key)) continue;
    if (r.presence == QTHazPresence::Entire || QTQueryTraits<T>::collides(r, query)) {
      collector.insert(r.key, r.entity);
      if (collector_done(collector)) return;
    }
  }
}

}  // namespace detail

inline std::optional<HazardEntity> edge_query(const QTNode& node, const Edge& e) {
  return detail::qt_query(node, EdgeQuery(e), nullptr);
}
inline std::optional<HazardEntity> edge_hazard_query_excluding(const QTNode& node, const Edge& e, HazardKey excluded) {
  return detail::qt_query(node, EdgeQuery(e), &excluded);
}
inline std::optional<HazardEntity> circle_query(const QTNode& node, const Circle& c) {
  return detail::qt_query(node, c, nullptr);
}
inline std::optional<HazardEntity> circle_hazard_query_excluding(const QTNode& node, const Circle& c,
                                                                 HazardKey excluded) {
  return detail::qt_query(node, c, &excluded);
}

template <QTCollector C>
void collect_edge_collisions(const QTNode& node, const Edge& e, C& collector) {
  detail::qt_collect(node, EdgeQuery(e), collector);
}
template <QTCollector C>
void collect_pole_collisions(const QTNode& node, const Circle& c, C& collector) {
  detail::qt_collect(node, c, collector);
}

}  // namespace colvane
