#pragma once
// Test helper: counts calls of the global operator new in the test program
// (the replacement lives in allocation_counter.cpp, linked into the tests only).
#include <cstddef>

namespace pelorin::test {

std::size_t allocation_count() noexcept;

// Allocations made between construction and count().
class AllocationScope {
 public:
  AllocationScope() noexcept : start_(allocation_count()) {}
  std::size_t count() const noexcept { return allocation_count() - start_; }

 private:
  std::size_t start_;
};

}  // namespace pelorin::test
