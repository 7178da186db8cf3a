#pragma once
// Native-to-UI events (for example "plot://progress"). The desktop shell
// delivers each event to every window's listeners; `zeft-invoke` prints it.
#include <expected>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace zeft {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Delivers one event. May be called from any thread; the events one thread
  // emits reach the listeners in the order they were emitted, and before the
  // answer of the call that emitted them. A failure is reported to the caller,
  // which usually ignores it: an event is never worth failing a command for.
  virtual std::expected<void, std::string> emit(std::string_view name, const Json& payload) = 0;
};

// A sink that drops every event (tests and callers without listeners).
class NullEventSink final : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const Json&) override { return {}; }
};

}  // namespace zeft
