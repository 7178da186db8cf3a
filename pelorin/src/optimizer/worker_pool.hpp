#pragma once
// The overlap separator's private pool: a fixed number of threads that run
// one batch of tasks at a time. The thread that calls run() is one of them:
// it takes tasks like the others, so a pool of n threads starts n - 1 of its
// own, which live as long as the pool, and a batch costs the caller no
// hand-over to a sleeping thread and back.
//
// run(n, task) calls task(i) once for every i in [0, n), spread over the
// threads in no fixed assignment, and returns after all have finished. The
// first exception a task throws is captured and rethrown on the calling
// thread after the batch has joined (the others of that batch still run);
// so a BrokenInvariant in a worker reaches the caller of separate().
//
// run_streams(n, step) runs n streams of steps: step(i) runs the next step of
// stream i and answers whether stream i has more. The steps of one stream run
// one at a time and in order (each sees all the earlier ones left, on
// whichever thread it runs), those of different streams side by side. When a
// stream waits and every thread is at work, a thread that ends a step of
// another stream queues that stream behind it and takes the waiting one:
// with more streams than threads every stream moves on a step at a time, so
// the threads finish close together instead of one thread running a whole
// stream at the end. A step that throws ends its stream; the first exception
// is rethrown as in run(). run(n, task) is n streams of one step each.
//
// Plain std::thread, mutex and condition variable only, so the thread
// sanitizer sees every hand-over.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelorin {

class WorkerPool {
 public:
  // A thread that cannot be started is a BrokenInvariant.
  explicit WorkerPool(std::size_t thread_count);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void run(std::size_t n_tasks, const std::function<void(std::size_t)>& task);
  void run_streams(std::size_t n_streams, const std::function<bool(std::size_t)>& step);

  // The cores this process may run on (at least 1).
  static std::size_t usable_cores() noexcept;

  // The threads that run tasks, the caller of run() included.
  std::size_t thread_count() const noexcept { return threads_.size() + 1; }

 private:
  void thread_main();
  // Runs steps of the current batch's streams while any stream waits;
  // called and returns with the lock held.
  void take_streams(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  const std::function<bool(std::size_t)>* step_ = nullptr;
  std::size_t n_streams_ = 0;
  // The streams waiting for a thread: a ring of n_waiting_ from first_waiting_.
  std::vector<std::size_t> waiting_;
  std::size_t first_waiting_ = 0;
  std::size_t n_waiting_ = 0;
  std::size_t finished_ = 0;
  std::size_t joined_ = 0;  // threads that took part in the current batch, the caller included
  std::size_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace pelorin
