#include "collision_detection/edge_pool.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/primitives.hpp"

namespace colvane {
namespace {

TEST(PooledAllocator, DroppedBlocksServeTheirSizeAgainOnAnyThread) {
  PooledAllocator<Edge> alloc;
  // A block comes back for a request of its size, not for another size.
  Edge* three = alloc.allocate(3);
  alloc.deallocate(three, 3);
  Edge* two = alloc.allocate(2);
  EXPECT_NE(two, three);
  Edge* again = alloc.allocate(3);
  EXPECT_EQ(again, three);
  alloc.deallocate(again, 3);
  alloc.deallocate(two, 2);

  // Made on one thread, dropped on another: the other thread hands it out,
  // whole (all five edges written and read back).
  Edge* moved = nullptr;
  std::thread([&] { moved = alloc.allocate(5); }).join();
  std::thread([&] {
    alloc.deallocate(moved, 5);
    Edge* taken = alloc.allocate(5);
    EXPECT_EQ(taken, moved);
    for (int i = 0; i < 5; ++i) taken[i] = Edge{{float(i), 0}, {float(i), 1}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(taken[i].start.x, float(i));
    alloc.deallocate(taken, 5);
  }).join();

  // Lists longer than the kept sizes, and lists growing through them.
  std::vector<Edge, PooledAllocator<Edge>> edges;
  for (int i = 0; i < 100; ++i) edges.push_back(Edge{{float(i), 0}, {float(i), 2}});
  std::vector<Edge, PooledAllocator<Edge>> copy = edges;
  ASSERT_EQ(copy.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(copy[static_cast<std::size_t>(i)], edges[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace colvane
