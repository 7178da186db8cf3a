#pragma once
// Storage for the quadtree's small lists: a node's records and a record's
// edges. Registering and removing hazards makes and drops many of them; each
// thread keeps the blocks it drops, by size, and hands them out again before
// asking the global allocator. Blocks may move between threads: a block
// dropped on another thread than the one that made it joins that thread's
// blocks.
#include <cstddef>

namespace colvane {

namespace detail {

void* pooled_allocate(std::size_t bytes);
void pooled_deallocate(void* p, std::size_t bytes) noexcept;

}  // namespace detail

template <class T>
struct PooledAllocator {
  using value_type = T;

  PooledAllocator() noexcept = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(detail::pooled_allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { detail::pooled_deallocate(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const PooledAllocator&, const PooledAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace colvane
