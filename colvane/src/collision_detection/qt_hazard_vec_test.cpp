/*
 * Checks the list's record order and its running edge count together. Records are built from a
 * slot number, added in mixed presence and read back as a short string such as "E3 P1 P2". One
 * test covers insertion and remove(), the other erase(), and both compare the order and the edge
 * total after the changes.
 */
#include "collision_detection/qt_hazard_vec.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace colvane {
namespace {

// The key's second part is fixed at 1, so HazardKey{slot, 1} finds the record again and any other
// second value misses it.
QTHazard record(std::uint32_t slot, QTHazPresence presence, std::size_t n_edges = 0) {
  QTHazard r;
  r.entity = HazardEntity::placed_item(slot, DTransformation{}, PlacedItemKey{slot, 1});
  r.key = HazardKey{slot, 1};
  r.presence = presence;
  // Only the number of edges matters to the list, so copies of one edge will do. An Entire record
  // ignores n_edges, which lets callers pass the slot for both kinds.
  if (presence == QTHazPresence::Partial) r.edges.assign(n_edges, Edge{{0.0f, 0.0f}, {1.0f, 0.0f}});
  return r;
}

// "E3 P1 ..." for the records in list order.
std::string order_of(const QTHazardVec& v) {
  std::string out;
  for (const QTHazard& r : v.records()) {
    if (!out.empty()) out += ' ';
    out += (r.presence == QTHazPresence::Entire ? 'E' : 'P') + std::to_string(r.key.index);
  }
  return out;
}

TEST(QTHazardVec, EntireRecordsComeFirstAndEachRankKeepsArrivalOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, QTHazPresence>> added;
    const char* order;
  };
  const auto E = QTHazPresence::Entire;
  const auto P = QTHazPresence::Partial;
  // In the mixed case slot 4 meets E2 P1 P3: the last record ranks lower, so it goes in before P1,
  // giving E2 E4 P1 P3.
  const Case cases[] = {
      {"partial ones only", {{1, P}, {2, P}, {3, P}}, "P1 P2 P3"},
      {"entire after partial goes in front", {{1, P}, {2, P}, {3, E}}, "E3 P1 P2"},
      {"mixed", {{1, P}, {2, E}, {3, P}, {4, E}, {5, P}, {6, E}}, "E2 E4 E6 P1 P3 P5"},
      {"entire ones only", {{4, E}, {2, E}}, "E4 E2"},
  };
  for (const Case& c : cases) {
    QTHazardVec v;
    for (const auto& [slot, presence] : c.added) v.add(record(slot, presence, slot));
    EXPECT_EQ(order_of(v), c.order) << c.what;
  }

  QTHazardVec v;
  // Index 2 is the mixed case, so reordering the table would break the figures below. Each Partial
  // record has as many edges as its slot number, so the total shows which ones are counted.
  for (const auto& [slot, presence] : cases[2].added) v.add(record(slot, presence, slot));
  EXPECT_EQ(v.n_partial_edges(), 1u + 3u + 5u);
  EXPECT_TRUE(v.has_partial());
  ASSERT_TRUE(v.remove(HazardKey{3, 1}).has_value());
  ASSERT_TRUE(v.remove(HazardKey{4, 1}).has_value());
  // A second removal of the same key finds nothing and must leave the count alone.
  EXPECT_FALSE(v.remove(HazardKey{4, 1}).has_value());
  EXPECT_EQ(order_of(v), "E2 E6 P1 P5");
  EXPECT_EQ(v.n_partial_edges(), 1u + 5u);
  // The list must still accept records after removals: 7 lands between E6 and P1, 8 at the end.
  v.add(record(7, E));
  v.add(record(8, P, 2));
  EXPECT_EQ(order_of(v), "E2 E6 E7 P1 P5 P8");
  EXPECT_EQ(v.n_partial_edges(), 1u + 5u + 2u);
}

TEST(QTHazardVec, EraseDropsOneRecordKeepingTheOrderAndTheEdgeCount) {
  // Slots 1 to 6 (odd ones Partial with `slot` edges, even ones Entire), then
  // the erasures in turn.
  struct Case {
    const char* what;
    std::vector<std::uint32_t> erased;
    std::vector<bool> found;
    const char* order;
    std::size_t partial_edges;
  };
  const Case cases[] = {
      {"a partial one from the middle", {3}, {true}, "E2 E4 E6 P1 P5", 1 + 5},
      {"an entire one, then the same again", {4, 4}, {true, false}, "E2 E6 P1 P3 P5", 1 + 3 + 5},
      {"the first and the last", {2, 5}, {true, true}, "E4 E6 P1 P3", 1 + 3},
      {"every partial one", {1, 3, 5}, {true, true, true}, "E2 E4 E6", 0},
      {"a slot never added", {9}, {false}, "E2 E4 E6 P1 P3 P5", 1 + 3 + 5},
  };
  for (const Case& c : cases) {
    QTHazardVec v;
    // Each case starts from E2 E4 E6 P1 P3 P5 with 1 + 3 + 5 = 9 partial edges.
    for (std::uint32_t slot = 1; slot <= 6; ++slot) {
      v.add(record(slot, slot % 2 == 1 ? QTHazPresence::Partial : QTHazPresence::Entire, slot));
    }
    for (std::size_t i = 0; i < c.erased.size(); ++i) {
      EXPECT_EQ(v.erase(HazardKey{c.erased[i], 1}), c.found[i]) << c.what << " #" << i;
    }
    EXPECT_EQ(order_of(v), c.order) << c.what;
    EXPECT_EQ(v.n_partial_edges(), c.partial_edges) << c.what;
    // This equivalence holds because each Partial record here has at least one edge.
    EXPECT_EQ(v.has_partial(), c.partial_edges > 0) << c.what;
  }
  // A stale version of a present slot is not its record.
  QTHazardVec v;
  v.add(record(1, QTHazPresence::Partial, 2));
  EXPECT_FALSE(v.erase(HazardKey{1, 3}));
  EXPECT_EQ(order_of(v), "P1");
}

}  // namespace
}  // namespace colvane
