#pragma once
// The one-shot answer of a command call: resolve with one JSON value, or
// reject with one JSON value; exactly one of the two happens, once.
#include <functional>
#include <memory>
#include <string>

#include "lib/json.hpp"

namespace zeft {

// What travels back to the caller: the JSON text of the reply (ok) or of the
// rejection value (not ok).
struct Answer {
  bool ok = false;
  std::string json;

  bool operator==(const Answer&) const = default;
};

class Responder {
 public:
  using Deliver = std::function<void(Answer)>;

  // `deliver` is called once, from whichever thread answers (the caller marshals
  // it where it must go, e.g. the shell onto its main loop).
  explicit Responder(Deliver deliver);

  // The value is written as JSON here; when that writing fails (a text that is
  // not UTF-8, for example) the call is rejected with the writer's error text
  // in its place. A second answer is ignored. Both are safe from any thread.
  void resolve(const Json& value) const;
  void reject(const Json& value) const;

  bool answered() const;

 private:
  struct State;
  void deliver(bool ok, const Json& value) const;
  std::shared_ptr<State> state_;
};

}  // namespace zeft
