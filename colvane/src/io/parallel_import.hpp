#pragma once
// Converts n inputs in parallel on the process-wide oneTBB pool, one task per
// input. Results keep input order. The first failure stored wins; once one is
// stored, inputs not yet started are skipped. An exception thrown by a
// conversion (a BrokenInvariant) is rethrown to the caller by TBB.
#include <atomic>
#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>

namespace colvane {

template <class T, class F>
std::expected<std::vector<T>, std::string> import_in_parallel(std::size_t n, F&& convert) {
  std::vector<std::optional<T>> results(n);
  std::mutex failure_mutex;
  std::optional<std::string> failure;
  std::atomic<bool> failed{false};
  tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
    if (failed.load(std::memory_order_acquire)) return;
    std::expected<T, std::string> r = convert(i);
    if (!r) {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::move(r.error());
      failed.store(true, std::memory_order_release);
      return;
    }
    results[i].emplace(std::move(*r));
  });
  if (failure) return std::unexpected(std::move(*failure));
  std::vector<T> out;
  out.reserve(n);
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace colvane
