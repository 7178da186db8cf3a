/*
 * Pins down the key rules of both maps by exact index and version values. The slot map test
 * follows one map through inserts, removals and reuse, so each step depends on the free list left
 * by those before it. The secondary map test makes up its own keys, since that map accepts any
 * index and version.
 */
#include "collision_detection/slot_map.hpp"

#include <string>

#include <gtest/gtest.h>

#include "collision_detection/dump.hpp"
#include "collision_detection/hazard.hpp"

namespace colvane {
namespace {

// Never defined: it only makes this key type distinct from other SlotKey types.
struct Tag;
using Key = SlotKey<Tag>;

TEST(SlotMap, SentinelOddVersionsAndReuseFromTheFront) {
  SlotMap<std::string, Key> m;
  const Key a = m.insert("a");
  const Key b = m.insert("b");
  const Key c = m.insert("c");
  EXPECT_EQ(a, (Key{1, 1}));
  EXPECT_EQ(c, (Key{3, 1}));
  EXPECT_EQ(m.remove(a), std::optional<std::string>("a"));
  EXPECT_EQ(m.remove(c), std::optional<std::string>("c"));
  EXPECT_EQ(m.remove(c), std::nullopt);  // stale now
  // Removal raises versions 1 to 2 and pushes to the front, so slot 3, freed last, precedes slot
  // 1.
  EXPECT_EQ(dump_slot_map(m), "slots 4 len 1\n  0: v0\n  1: v2\n  2: v1\n  3: v2\nfree: 3 1\n");
  const Key c2 = m.insert("c2");  // front of the free list: slot 3
  EXPECT_EQ(c2, (Key{3, 3}));
  EXPECT_FALSE(m.contains(c));
  EXPECT_TRUE(m.contains(c2));
  EXPECT_EQ(m.insert("a2"), (Key{1, 3}));
  EXPECT_EQ(m.insert("d"), (Key{4, 1}));
  EXPECT_EQ(m.size(), 4u);
  // Index 0 is refused even with an odd version.
  EXPECT_FALSE(m.contains(Key{0, 0}));
  EXPECT_FALSE(m.contains(Key{0, 1}));
  EXPECT_EQ(m.get(b) != nullptr, true);
  try {
    m.at(a);
    FAIL() << "stale key accepted";
  } catch (const BrokenInvariant& e) {
    EXPECT_EQ(e.message(), "stale slot map key: index 1, version 1");
  }
  std::string order;
  m.for_each([&](Key, const std::string& v) { order += v + ","; });
  EXPECT_EQ(order, "a2,b,c2,d,");
}

TEST(SecondaryMap, VersionRulesAndClearInPlace) {
  SecondaryMap<int, Key> m;
  using R = SecondaryMap<int, Key>::InsertResult;
  EXPECT_EQ(m.insert(Key{5, 3}, 1), R::Added);
  EXPECT_EQ(m.insert(Key{5, 3}, 2), R::Rewritten);
  EXPECT_EQ(m.insert(Key{5, 5}, 3), R::Replaced);
  EXPECT_EQ(m.insert(Key{5, 1}, 4), R::Ignored);
  EXPECT_EQ(m.insert(Key{2, 1}, 7), R::Added);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_FALSE(m.contains(Key{5, 3}));
  EXPECT_EQ(*m.get(Key{5, 5}), 3);
  std::string order;
  m.for_each([&](Key k, int v) { order += std::to_string(k.index) + "=" + std::to_string(v) + ","; });
  // Visits follow slot index, although 5 was inserted before 2.
  EXPECT_EQ(order, "2=7,5=3,");
  m.clear();
  EXPECT_EQ(m.size(), 0u);
  EXPECT_FALSE(m.contains(Key{5, 5}));
  // Version 1 is older than the stored 5, yet it is Added: clearing dropped the occupied mark, so
  // versions are not compared.
  EXPECT_EQ(m.insert(Key{5, 1}, 9), R::Added);
}

}  // namespace
}  // namespace colvane
