/*
 * Runs a builder on a fresh pthread with a chosen stack size, blocks until that thread ends and
 * hands back what the builder made. The job record lives on the caller's stack, and the join is
 * what lets both threads use it without a lock. A thread that could not be made and a builder that
 * failed are reported with different texts.
 */
#include "lib/config_thread.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>

#include <fmt/format.h>
#include <pthread.h>

#include "config/local_gateway.hpp"
#include "lib/permissions.hpp"

namespace zeft {

namespace {

// build is borrowed from the caller; result stays empty until run_job fills it.
struct Job {
  const std::function<std::expected<config::AppContext, std::string>()>* build;
  std::optional<std::expected<config::AppContext, std::string>> result;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), "context");
  // An exception leaving a thread's start function would end the process, so it becomes an error
  // text here.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->result = std::unexpected(std::string(e.what()));
  } catch (...) {
    job->result = std::unexpected(std::string("unknown failure"));
  }
  return nullptr;
}

}  // namespace

std::expected<config::AppContext, std::string> build_on_config_thread(
    const std::function<std::expected<config::AppContext, std::string>()>& build, std::size_t stack_bytes) {
  Job job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  // pthread calls return the error number instead of setting errno, so a refused stack size skips
  // the creation and rc goes to strerror.
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    return std::unexpected(fmt::format("the compiled-in configuration could not be created: {}",
                                       job.result ? job.result->error() : std::string("no result")));
  }
  return std::move(**job.result);
}

std::expected<config::AppContext, std::string> build_context_on_config_thread() {
  return build_on_config_thread([]() -> std::expected<config::AppContext, std::string> {
    auto context = config::build_app_context(ui_assets::EmbeddedUi(), resolved_permission_table());
    if (context) config::apply_local_gateway(*context, std::getenv(config::local_gateway_variable));
    return context;
  });
}

}  // namespace zeft
