#include "optimizer/worker_pool.hpp"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"

namespace pelorin {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceAndJoins) {
  for (std::size_t threads : {1u, 3u}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.thread_count(), threads);
    for (int batch = 0; batch < 50; ++batch) {
      std::vector<int> hits(7, 0);  // each slot written by one task only
      pool.run(hits.size(), [&](std::size_t i) { hits[i] += 1; });
      EXPECT_EQ(hits, std::vector<int>(7, 1));
    }
    pool.run(0, [](std::size_t) { FAIL(); });
  }
}

TEST(WorkerPool, TheCallerRunsTasksAndNoMoreThreadsThanThePoolHas) {
  // The calling thread takes the first task of every batch itself; a pool of
  // one thread runs the whole batch there.
  const std::thread::id caller = std::this_thread::get_id();
  for (std::size_t threads : {1u, 2u, 3u}) {
    WorkerPool pool(threads);
    for (int batch = 0; batch < 20; ++batch) {
      std::mutex mutex;
      std::vector<std::thread::id> ran_on(6);
      pool.run(ran_on.size(), [&](std::size_t i) {
        std::lock_guard lock(mutex);
        ran_on[i] = std::this_thread::get_id();
      });
      EXPECT_EQ(ran_on[0], caller) << threads << " threads";
      const std::set<std::thread::id> distinct(ran_on.begin(), ran_on.end());
      EXPECT_LE(distinct.size(), threads);
      if (threads == 1) {
        EXPECT_EQ(distinct, std::set<std::thread::id>{caller});
      }
    }
  }
}

TEST(WorkerPool, ABrokenInvariantInATaskReachesTheCallerAfterTheJoin) {
  WorkerPool pool(3);
  std::atomic<int> done{0};
  try {
    pool.run(5, [&](std::size_t i) {
      if (i == 2) throw colvane::BrokenInvariant("placed item should be registered in the CDE");
      done.fetch_add(1);
    });
    FAIL() << "no rethrow";
  } catch (const colvane::BrokenInvariant& e) {
    EXPECT_STREQ(e.what(), "placed item should be registered in the CDE");
  }
  EXPECT_EQ(done.load(), 4);  // the other tasks of the batch still ran
  // The pool stays usable.
  std::vector<int> hits(3, 0);
  pool.run(3, [&](std::size_t i) { hits[i] = 1; });
  EXPECT_EQ(hits, std::vector<int>(3, 1));
}

TEST(WorkerPool, NoThreadsIsABrokenInvariant) { EXPECT_THROW(WorkerPool(0), colvane::BrokenInvariant); }

}  // namespace
}  // namespace pelorin
