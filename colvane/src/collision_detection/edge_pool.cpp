#include "collision_detection/edge_pool.hpp"

#include <array>
#include <new>
#include <vector>

namespace colvane::detail {

namespace {

// Blocks of 16, 32, ... 512 bytes are kept; larger ones go straight back.
constexpr std::size_t granule = 16;
constexpr std::size_t n_classes = 32;
// At most this many bytes of blocks of one size wait on a thread (4 MB in
// all at most).
constexpr std::size_t kept_bytes_per_class = 128 * 1024;

std::size_t class_of(std::size_t bytes) noexcept { return (bytes + granule - 1) / granule - 1; }

struct Pool {
  std::array<std::vector<void*>, n_classes> free;
  ~Pool();
};

// Set when the thread's pool is gone: blocks dropped later (by objects
// destroyed after it at thread exit) go straight back.
thread_local bool pool_gone = false;
thread_local Pool pool;

Pool::~Pool() {
  pool_gone = true;
  for (std::vector<void*>& blocks : free) {
    for (void* p : blocks) ::operator delete(p);
  }
}

}  // namespace

// A block of a kept size is always made at the full size of its class, so
// that any request of the class can take it.
void* pooled_allocate(std::size_t bytes) {
  if (bytes == 0 || bytes > granule * n_classes) return ::operator new(bytes);
  const std::size_t c = class_of(bytes);
  if (pool_gone) return ::operator new((c + 1) * granule);
  std::vector<void*>& blocks = pool.free[c];
  if (blocks.empty()) return ::operator new((c + 1) * granule);
  void* p = blocks.back();
  blocks.pop_back();
  return p;
}

void pooled_deallocate(void* p, std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > granule * n_classes || pool_gone) {
    ::operator delete(p);
    return;
  }
  const std::size_t c = class_of(bytes);
  std::vector<void*>& blocks = pool.free[c];
  if (blocks.size() * (c + 1) * granule >= kept_bytes_per_class) {
    ::operator delete(p);
    return;
  }
  try {
    blocks.push_back(p);
  } catch (...) {
    ::operator delete(p);
  }
}

}  // namespace colvane::detail
