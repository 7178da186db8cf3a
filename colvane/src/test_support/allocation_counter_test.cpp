#include <string>

#include <gtest/gtest.h>

#include "test_support/allocation_counter.hpp"

TEST(AllocationCounter, CountsAllocations) {
  colvane::test::AllocationScope scope;
  std::string s(100, 'x');  // too long for the small-string buffer
  EXPECT_EQ(scope.count(), 1u);
  EXPECT_EQ(s.size(), 100u);
}
