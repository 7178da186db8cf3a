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

TEST(WorkerPool, StreamStepsRunInOrderOneAtATimeWhateverTheThreads) {
  // Streams of different lengths, more and fewer than the threads: every
  // step runs once, a stream's steps in order and never two at once, and
  // each step sees what the earlier steps of its stream wrote.
  struct Case {
    std::size_t threads;
    std::vector<std::size_t> lengths;
  };
  const Case cases[] = {{1, {3, 1, 4}}, {2, {5, 5, 5}}, {2, {1, 9, 2}}, {3, {4, 4, 4}}, {3, {7, 1}}, {2, {6, 2, 3, 8, 1}}};
  for (const Case& c : cases) {
    WorkerPool pool(c.threads);
    for (int batch = 0; batch < 20; ++batch) {
      const std::size_t n = c.lengths.size();
      std::vector<std::vector<std::size_t>> seen(n);  // each written by its own stream only
      std::vector<std::atomic<int>> inside(n);
      std::atomic<bool> overlapped{false};
      pool.run_streams(n, [&](std::size_t i) {
        if (inside[i].fetch_add(1) != 0) overlapped = true;
        std::this_thread::yield();
        seen[i].push_back(seen[i].size());
        const bool more = seen[i].size() < c.lengths[i];
        inside[i].fetch_sub(1);
        return more;
      });
      EXPECT_FALSE(overlapped.load()) << c.threads << " threads";
      for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::size_t> expected(c.lengths[i]);
        for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = k;
        EXPECT_EQ(seen[i], expected) << c.threads << " threads, stream " << i;
      }
    }
  }
}

TEST(WorkerPool, AThrowingStepEndsItsStreamAndReachesTheCaller) {
  for (std::size_t threads : {1u, 2u, 3u}) {
    WorkerPool pool(threads);
    std::vector<std::size_t> steps(4, 0);
    try {
      pool.run_streams(steps.size(), [&](std::size_t i) {
        ++steps[i];
        if (i == 1 && steps[i] == 2) throw colvane::BrokenInvariant("tracker out of step");
        return steps[i] < 3;
      });
      FAIL() << "no rethrow";
    } catch (const colvane::BrokenInvariant& e) {
      EXPECT_STREQ(e.what(), "tracker out of step");
    }
    EXPECT_EQ(steps, (std::vector<std::size_t>{3, 2, 3, 3})) << threads << " threads";
  }
}

TEST(WorkerPool, NoThreadsIsABrokenInvariant) { EXPECT_THROW(WorkerPool(0), colvane::BrokenInvariant); }

}  // namespace
}  // namespace pelorin
