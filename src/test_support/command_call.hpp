#pragma once
// Calling commands in tests: through a dispatcher, waiting for the answer, and
// an event sink that records what it was given.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/event_sink.hpp"
#include "lib/invocation.hpp"
#include "lib/json.hpp"

namespace zeft::test {

// Events in the order they arrived, with the answers delivered through answer_into().
class RecordingEventSink final : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    log_.push_back("event " + std::string(name) + " " + payload.dump());
    return {};
  }
  void note(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

// A responder whose answer can be awaited.
struct PendingAnswer {
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
  std::shared_future<Answer> future = promise->get_future().share();

  Responder responder() const {
    auto p = promise;
    return Responder([p](Answer a) { p->set_value(std::move(a)); });
  }
  // The answer, or none when it did not come within the time.
  std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
  bool ready() const { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

// Starts one call through Dispatcher::invoke (declined names rejected as the bridge does).
inline PendingAnswer start_command(Dispatcher& dispatcher, const std::string& name, Json args = Json::object()) {
  PendingAnswer pending;
  dispatcher.invoke(Invocation{name, Arguments(name, std::move(args)), pending.responder()});
  return pending;
}

// One call, waited for. An answer that does not come within 10 s is a
// rejection saying so, so a hung body fails the test instead of hanging it.
inline Answer call_command(Dispatcher& dispatcher, const std::string& name, Json args = Json::object()) {
  auto answer = start_command(dispatcher, name, std::move(args)).wait();
  if (!answer) return Answer{false, Json("no answer within 10 s").dump()};
  return *answer;
}

}  // namespace zeft::test
