// The page's reply objects are answered and released on the main loop only,
// however the calls' worker threads race their answers.
#include "shell/page_reply.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/invocation.hpp"
#include "test_support/command_call.hpp"

namespace {

using namespace zeft;
using zeft::shell::PageReply;
using zeft::shell::responder_for_reply;

// Stands in for WebKit's reply object: what was done to it, and on which thread.
struct FakeReply {
  struct Ledger* ledger = nullptr;
  std::string answer;  // the answer's JSON text
  // The worker that answered may let go of its call once the main loop is past the answer.
  std::promise<void> past_answer;
};

struct Ledger {
  GMainLoop* loop = nullptr;
  int expected = 0;
  std::atomic<int> answered{0};
  std::atomic<int> released{0};
  std::atomic<int> off_main{0};  // answers and releases made on another thread
};

bool on_main_loop() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

gboolean let_worker_go(gpointer data) {
  static_cast<FakeReply*>(data)->past_answer.set_value();
  return G_SOURCE_REMOVE;
}

void fake_answer(void* r, const Answer& answer) {
  auto* reply = static_cast<FakeReply*>(r);
  if (!on_main_loop()) ++reply->ledger->off_main;
  reply->answer = answer.json;
  ++reply->ledger->answered;
  // An idle callback runs after the answer's own callback has ended and let go of its hold.
  g_idle_add(let_worker_go, reply);
}

void fake_release(void* r) {
  auto* reply = static_cast<FakeReply*>(r);
  Ledger& ledger = *reply->ledger;
  if (!on_main_loop()) ++ledger.off_main;
  if (++ledger.released == ledger.expected) g_main_loop_quit(ledger.loop);
}

PageReply page_reply(FakeReply& reply) { return PageReply{&reply, fake_answer, fake_release}; }

// Runs the main loop with `start` as its first callback, until every reply
// was released (or a minute went by, which fails the test).
void run_main_loop(Ledger& ledger, std::function<void()> start) {
  ledger.loop = g_main_loop_new(nullptr, FALSE);
  auto first = std::make_unique<std::function<void()>>(std::move(start));
  g_idle_add(
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      first.get());
  guint limit = g_timeout_add_seconds(
      60,
      [](gpointer data) {
        ADD_FAILURE() << "not every reply was released within a minute";
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      ledger.loop);
  g_main_loop_run(ledger.loop);
  g_source_remove(limit);
  g_main_loop_unref(ledger.loop);
}

// Each call's worker answers, and lets go of the call only after the main loop
// has answered the page and dropped its own hold: the last holder goes on the
// worker thread, every time.
TEST(PageReply, ReleasedOnTheMainLoopWhenTheWorkerLetsGoLast) {
  constexpr int calls = 200;
  Ledger ledger;
  ledger.expected = calls;
  std::vector<std::unique_ptr<FakeReply>> replies;
  std::vector<std::thread> workers;
  run_main_loop(ledger, [&] {
    for (int i = 0; i < calls; ++i) {
      auto& reply = *replies.emplace_back(std::make_unique<FakeReply>());
      reply.ledger = &ledger;
      // As the message handler does: the responder is made on the main loop, and its copy there goes at once.
      Responder responder = responder_for_reply(page_reply(reply));
      workers.emplace_back([responder, i, past = reply.past_answer.get_future()]() mutable {
        responder.resolve(Json(i));
        past.wait();
      });
    }
  });
  for (auto& w : workers) w.join();
  EXPECT_EQ(ledger.off_main.load(), 0);
  EXPECT_EQ(ledger.answered.load(), calls);
  EXPECT_EQ(ledger.released.load(), calls);
  for (int i = 0; i < calls; ++i) EXPECT_EQ(replies[i]->answer, std::to_string(i));
}

// Many asynchronous calls through the dispatcher, on its task and pool
// threads, each with its page reply: each is answered once and released once,
// on the main loop.
TEST(PageReply, ManyAsynchronousCallsThroughTheDispatcher) {
  constexpr int calls = 400;
  test::RecordingEventSink events;
  auto echo = [](const Call& call) -> Outcome {
    auto n = call.args.unsigned_integer("n");
    if (!n) return reject(n.error());
    return reply(Json(*n));
  };
  Dispatcher dispatcher(CommandTable{{"echo_task", RunMode::task, echo}, {"echo_pool", RunMode::pool, echo}}, AppHandle(events));
  Ledger ledger;
  ledger.expected = calls;
  std::vector<std::unique_ptr<FakeReply>> replies;
  run_main_loop(ledger, [&] {
    for (int i = 0; i < calls; ++i) {
      auto& reply = *replies.emplace_back(std::make_unique<FakeReply>());
      reply.ledger = &ledger;
      std::string name = i % 2 == 0 ? "echo_task" : "echo_pool";
      dispatcher.invoke(Invocation{name, Arguments(name, Json{{"n", i}}), responder_for_reply(page_reply(reply))});
    }
  });
  EXPECT_EQ(ledger.off_main.load(), 0);
  EXPECT_EQ(ledger.answered.load(), calls);
  EXPECT_EQ(ledger.released.load(), calls);
  for (int i = 0; i < calls; ++i) EXPECT_EQ(replies[i]->answer, std::to_string(i));
}

}  // namespace
