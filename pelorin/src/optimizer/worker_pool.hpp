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

  // The threads that run tasks, the caller of run() included.
  std::size_t thread_count() const noexcept { return threads_.size() + 1; }

 private:
  void thread_main();
  // Runs tasks of the current batch while any is left; called and returns
  // with the lock held.
  void take_tasks(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t n_tasks_ = 0;
  std::size_t next_task_ = 0;
  std::size_t finished_ = 0;
  std::size_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace pelorin
