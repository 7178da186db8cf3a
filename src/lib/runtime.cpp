#include "lib/runtime.hpp"

#include <list>
#include <mutex>
#include <thread>

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE 1
#endif
#include <asio/execution.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/thread_pool.hpp>
#include <fmt/format.h>

namespace zeft {

std::string panic_description(std::string_view name, std::exception_ptr error, std::string_view kind) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("{} {} panicked with message \"{}\"", kind, name, e.what());
  } catch (...) {
  }
  return fmt::format("{} {} panicked", kind, name);
}

struct Runtime::Impl {
  explicit Impl(std::size_t workers) : pool(workers) {}

  asio::thread_pool pool;
  // The blocking pool: one thread per running body. Finished threads are
  // joined when the next one starts and at the end.
  std::mutex mutex;
  std::list<std::thread> threads;
  std::list<std::thread::id> finished;

  void reap_locked() {
    for (auto id : finished) {
      for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it->get_id() == id) {
          it->join();
          threads.erase(it);
          break;
        }
      }
    }
    finished.clear();
  }
};

Runtime::Runtime(std::size_t workers) : impl_(std::make_unique<Impl>(workers == 0 ? 1 : workers)) {}

Runtime::~Runtime() {
  // The pool's threads end once no work is outstanding; a running blocking body
  // holds outstanding work until its continuation has run.
  impl_->pool.join();
  // Joined outside the lock: a finishing body thread takes it to record itself.
  std::list<std::thread> threads;
  {
    std::lock_guard lock(impl_->mutex);
    threads.swap(impl_->threads);
  }
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
}

void Runtime::spawn(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void Runtime::run_blocking(std::string name, std::function<void()> body,
                           std::function<void(std::optional<std::string>)> done) {
  // Counts as outstanding work of the pool until the continuation is posted.
  auto work = asio::prefer(impl_->pool.get_executor(), asio::execution::outstanding_work.tracked);
  Impl* impl = impl_.get();
  auto job = [impl, work, name, body = std::move(body), done]() mutable {
    std::optional<std::string> failure;
    try {
      body();
    } catch (...) {
      failure = panic_description(name, std::current_exception());
    }
    asio::post(work, [done = std::move(done), failure = std::move(failure)]() { done(failure); });
    std::lock_guard lock(impl->mutex);
    impl->finished.push_back(std::this_thread::get_id());
  };
  std::lock_guard lock(impl_->mutex);
  impl_->reap_locked();
  try {
    impl_->threads.emplace_back(std::move(job));
  } catch (const std::system_error& e) {
    std::string why = fmt::format("task {} was cancelled: no thread could be started ({})", name, e.what());
    asio::post(work, [done, why]() { done(why); });
  }
}

}  // namespace zeft
