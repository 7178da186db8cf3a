#include "optimizer/worker_pool.hpp"

#include <system_error>

#include "geometry/broken_invariant.hpp"

namespace pelorin {

WorkerPool::WorkerPool(std::size_t thread_count) {
  if (thread_count == 0) throw colvane::BrokenInvariant("failed to build the separator's thread pool: no threads");
  try {
    threads_.reserve(thread_count - 1);
    for (std::size_t i = 1; i < thread_count; ++i) threads_.emplace_back([this] { thread_main(); });
  } catch (const std::system_error& e) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& t : threads_) t.join();
    colvane::broken_invariant("failed to build the separator's thread pool: {}", e.what());
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::run(std::size_t n_tasks, const std::function<void(std::size_t)>& task) {
  if (n_tasks == 0) return;
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    task_ = &task;
    n_tasks_ = n_tasks;
    next_task_ = 0;
    finished_ = 0;
    error_ = nullptr;
    ++generation_;
    // A batch of one task is left to the caller alone.
    if (n_tasks > 1 && !threads_.empty()) work_ready_.notify_all();
    take_tasks(lock);
    work_done_.wait(lock, [&] { return finished_ == n_tasks_; });
    task_ = nullptr;
    error = error_;
    error_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void WorkerPool::take_tasks(std::unique_lock<std::mutex>& lock) {
  while (task_ != nullptr && next_task_ < n_tasks_) {
    const std::size_t i = next_task_++;
    const auto* task = task_;
    lock.unlock();
    std::exception_ptr caught;
    try {
      (*task)(i);
    } catch (...) {
      caught = std::current_exception();
    }
    lock.lock();
    if (caught && !error_) error_ = caught;
    if (++finished_ == n_tasks_) work_done_.notify_one();
  }
}

void WorkerPool::thread_main() {
  std::size_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    work_ready_.wait(lock, [&] { return stopping_ || (generation_ != seen && task_ != nullptr); });
    if (stopping_) return;
    seen = generation_;
    take_tasks(lock);
  }
}

}  // namespace pelorin
