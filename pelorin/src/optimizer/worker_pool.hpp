#pragma once
// The overlap separator's private pool: a fixed number of plain threads that
// live as long as the pool and run one batch of tasks at a time.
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

  std::size_t thread_count() const noexcept { return threads_.size(); }

 private:
  void thread_main();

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
