/*
 * Turns the first resolve or reject into one Answer for the callback. Copies of a Responder share
 * one State, so answering through one settles the call for the others.
 */
#include "lib/responder.hpp"

#include <atomic>

#include "lib/log.hpp"

namespace zeft {

struct Responder::State {
  Deliver deliver;
  std::atomic<bool> answered{false};
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) { state_->deliver = std::move(deliver); }

void Responder::resolve(const Json& value) const { deliver(true, value); }

void Responder::reject(const Json& value) const { deliver(false, value); }

bool Responder::answered() const { return state_->answered.load(); }

void Responder::deliver(bool ok, const Json& value) const {
  // exchange sets the flag and returns its old value in one step, so of two racing threads only
  // one goes on.
  if (state_->answered.exchange(true)) {
    log::debug("zeft_cutter_lib", "a second answer to one call was dropped");
    return;
  }
  Answer answer;
  answer.ok = ok;
  try {
    answer.json = value.dump();
  } catch (const nlohmann::json::exception& e) {
    // The writer's own text replaces an answer it cannot write.
    answer.ok = false;
    answer.json = Json(std::string(e.what())).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  if (state_->deliver) state_->deliver(std::move(answer));
}

}  // namespace zeft
