#pragma once
// Test helper: counts calls of the global operator new in the test program
// (the replacement lives in allocation_counter.cpp, linked into test programs
// only; other engine libraries' tests link it too).
#include <atomic>
#include <cstddef>

namespace colvane::test {

std::size_t allocation_count() noexcept;

// Allocations made between construction and count().
class AllocationScope {
 public:
  AllocationScope() noexcept : start_(allocation_count()) {}
  std::size_t count() const noexcept { return allocation_count() - start_; }

 private:
  std::size_t start_;
};

}  // namespace colvane::test
