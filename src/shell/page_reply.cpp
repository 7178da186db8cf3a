#include "shell/page_reply.hpp"

#include <memory>
#include <utility>

#include "shell/shell_window.hpp"

namespace zeft::shell {

namespace {

// The reply object, held by every copy of the responder and by the answer on
// its way to the main loop. Made in place and never copied, so its one
// release matches the reference the responder took over. The last holder may
// go on a command's worker thread (after the answer already ran on the main
// loop): the release itself still happens on the main loop.
class Held {
 public:
  explicit Held(PageReply reply) : reply_(reply) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    PageReply reply = reply_;
    on_main_thread([reply] { reply.release(reply.reply); });
  }
  void answer(const Answer& answer) const { reply_.answer(reply_.reply, answer); }

 private:
  PageReply reply_;
};

}  // namespace

Responder responder_for_reply(PageReply reply) {
  auto held = std::make_shared<Held>(reply);
  return Responder([held](Answer answer) {
    on_main_thread([held, answer = std::move(answer)] { held->answer(answer); });
  });
}

}  // namespace zeft::shell
