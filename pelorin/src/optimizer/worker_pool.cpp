/*
 * The threads and the caller share one queue of stream indices, guarded by a single mutex that is
 * dropped while a step runs. run_streams() fills the queue, raises the generation to wake the
 * threads, works through streams itself, then waits until the finished count reaches the batch
 * size. run() is the same with steps that never ask for more. The batch state lives in the
 * members, so one batch must end before the next starts.
 */
#include "optimizer/worker_pool.hpp"

#include <sched.h>

#include <system_error>
#include <thread>

#include "geometry/broken_invariant.hpp"

namespace pelorin {

WorkerPool::WorkerPool(std::size_t thread_count) {
  if (thread_count == 0) throw colvane::BrokenInvariant("failed to build the separator's thread pool: no threads");
  try {
    threads_.reserve(thread_count - 1);
    for (std::size_t i = 1; i < thread_count; ++i) threads_.emplace_back([this] { thread_main(); });
  } catch (const std::system_error& e) {
    {
      // A constructor that throws gets no destructor call, and destroying a joinable std::thread
      // terminates the process, so the threads already started are stopped and joined here.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& t : threads_) t.join();
    colvane::broken_invariant("failed to build the separator's thread pool: {}", e.what());
  }
}

std::size_t WorkerPool::usable_cores() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 asks for the calling thread's mask. If that fails, the hardware's thread count stands
  // in, which may itself be reported as 0.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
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
  run_streams(n_tasks, [&task](std::size_t i) {
    task(i);
    return false;
  });
}

void WorkerPool::run_streams(std::size_t n_streams, const std::function<bool(std::size_t)>& step) {
  if (n_streams == 0) return;
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    step_ = &step;
    n_streams_ = n_streams;
    waiting_.resize(n_streams);
    for (std::size_t i = 0; i < n_streams; ++i) waiting_[i] = i;
    first_waiting_ = 0;
    n_waiting_ = n_streams;
    finished_ = 0;
    joined_ = 1;
    error_ = nullptr;
    ++generation_;
    // A batch of one stream is left to the caller alone.
    if (n_streams > 1 && !threads_.empty()) work_ready_.notify_all();
    take_streams(lock);
    // An empty queue does not mean that no stream is running: other threads may still be inside a
    // step, and `step` has to outlive them.
    work_done_.wait(lock, [&] { return finished_ == n_streams_; });
    step_ = nullptr;
    error = error_;
    error_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void WorkerPool::take_streams(std::unique_lock<std::mutex>& lock) {
  while (step_ != nullptr && n_waiting_ > 0) {
    const std::size_t i = waiting_[first_waiting_];
    // The ring wraps: with three streams, a head at 2 goes on to 0.
    first_waiting_ = (first_waiting_ + 1) % waiting_.size();
    --n_waiting_;
    // The pointer is read under the lock, because the step itself runs without it.
    const auto* step = step_;
    std::exception_ptr caught;
    bool more = true;
    while (more) {
      lock.unlock();
      try {
        more = (*step)(i);
      } catch (...) {
        caught = std::current_exception();
        more = false;
      }
      lock.lock();
      if (more && n_waiting_ > 0 && !threads_.empty() && joined_ == threads_.size() + 1) {
        // Another stream waits and every thread is at work: this stream
        // queues behind it. (While a thread is still on its way it takes the
        // waiting stream; a pool of one thread runs each stream to its end.)
        waiting_[(first_waiting_ + n_waiting_) % waiting_.size()] = i;
        ++n_waiting_;
        break;
      }
    }
    if (more) continue;
    if (caught && !error_) error_ = caught;
    if (++finished_ == n_streams_) work_done_.notify_one();
  }
}

void WorkerPool::thread_main() {
  std::size_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    // A thread that wakes after the batch has ended finds step_ null and sleeps on; `seen` keeps
    // it from joining the same batch twice.
    work_ready_.wait(lock, [&] { return stopping_ || (generation_ != seen && step_ != nullptr); });
    if (stopping_) return;
    seen = generation_;
    ++joined_;
    take_streams(lock);
  }
}

}  // namespace pelorin
