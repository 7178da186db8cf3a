#pragma once
// The answer to one call of the page. The call may be answered, and let go
// of, on any thread; the page's reply object is touched on the main loop
// only: answered there, and released there too, whichever thread lets go of
// the call last.
#include "lib/responder.hpp"

namespace zeft::shell {

// The page's reply object of one call, with what may be done to it; both
// functions are called on the main thread only.
struct PageReply {
  void* reply = nullptr;
  void (*answer)(void* reply, const Answer& answer) = nullptr;  // at most once
  void (*release)(void* reply) = nullptr;                        // once, last
};

// A responder for `reply`; it owns one reference to the reply object and
// gives it back with `release`.
Responder responder_for_reply(PageReply reply);

}  // namespace zeft::shell
