/*
 * Drives the dispatcher with small commands and checks what each call is answered, which thread
 * ran the body and in what order things arrived. The fixture supplies the table, an event sink and
 * records that the bodies write through a captured this. Those records are atomic because bodies
 * run on other threads. The fixture or sink is declared before the dispatcher, so the dispatcher,
 * which waits for its tasks, is destroyed first. Further tests cover the worker texts, the
 * responder and the rules for the program's own table.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>

#include "test_support/command_call.hpp"

namespace {

using namespace zeft;
using namespace std::chrono_literals;
using zeft::test::call_command;
using zeft::test::PendingAnswer;
using zeft::test::RecordingEventSink;
using zeft::test::start_command;

// A table of test commands, one per run mode, plus commands that fail.
struct Fixture {
  RecordingEventSink events;
  // The echo bodies count on entry, even when their argument is then refused.
  std::atomic<int> bodies_run{0};
  // Stored by echo_sync and echo_pool but not by echo_task, so after a task call it still holds an
  // older value.
  std::atomic<std::thread::id> body_thread{};

  // The lambdas capture this, so the table must not be used once its fixture is gone.
  CommandTable table() {
    return CommandTable{
        {"echo_sync", RunMode::sync,
         [this](const Call& call) -> Outcome {
           ++bodies_run;
           body_thread = std::this_thread::get_id();
           auto text = call.args.text("text");
           if (!text) return reject(text.error());
           return reply(Json{{"echo", *text}});
         }},
        {"echo_task", RunMode::task,
         [this](const Call& call) -> Outcome {
           ++bodies_run;
           auto text = call.args.text("text");
           if (!text) return reject(text.error());
           return reply(Json{{"echo", *text}});
         }},
        {"echo_pool", RunMode::pool,
         [this](const Call& call) -> Outcome {
           ++bodies_run;
           body_thread = std::this_thread::get_id();
           auto text = call.args.text("text");
           if (!text) return reject(text.error());
           return reply(Json{{"echo", *text}});
         }},
        {"two_keys", RunMode::sync,
         [this](const Call& call) -> Outcome {
           auto a = call.args.text("firstKey");
           if (!a) return reject(a.error());
           auto b = call.args.boolean("second");
           if (!b) return reject(b.error());
           // Counted only after both arguments were accepted, so a count of zero shows that a
           // refusal ended the body early.
           ++bodies_run;
           return reply(nullptr);
         }},
        {"own_error", RunMode::pool,
         [](const Call&) -> Outcome { return reject(command_error("ZEFT_PLOT_OFFLINE", "the plotter is off")); }},
        {"throw_sync", RunMode::sync, [](const Call&) -> Outcome { throw std::runtime_error("boom"); }},
        {"throw_task", RunMode::task, [](const Call&) -> Outcome { throw std::runtime_error("boom"); }},
        {"throw_pool", RunMode::pool, [](const Call&) -> Outcome { throw std::runtime_error("boom"); }},
        {"throw_pool_int", RunMode::pool, [](const Call&) -> Outcome { throw 42; }},
        {"throw_send", RunMode::pool, [](const Call&) -> Outcome { throw std::runtime_error("boom"); },
         WorkerText::plot_send},
        {"throw_nest", RunMode::pool, [](const Call&) -> Outcome { throw std::logic_error("bad ring"); },
         WorkerText::nesting},
        {"not_utf8", RunMode::pool, [](const Call&) -> Outcome { return reply(Json(std::string("\xff" "abc"))); }},
        {"progress", RunMode::pool,
         [](const Call& call) -> Outcome {
           for (int i = 0; i < 5; ++i) (void)call.app.emit("plot://progress", Json{{"sent", i}});
           return reply("done");
         }},
    };
  }
};

// Compares answers as JSON values, so escaping and spacing in the text do not matter.
Json parsed(const Answer& a) { return Json::parse(a.json); }

TEST(Dispatcher, DeclinesUnknownAndNearMissNamesUntouchedAndTheBridgeSaysNotFound) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  // Near misses by letter case, by one letter too many or too few and by a space at either end,
  // then an empty name and one that this table lacks.
  for (std::string name : {"Echo_sync", "echo_syncc", "echo_syn", " echo_sync", "echo_sync ", "ECHO_SYNC", "", "shell_info"}) {
    SCOPED_TRACE(name);
    PendingAnswer pending;
    Invocation inv{name, Arguments(name, Json{{"text", "x"}}), pending.responder()};
    EXPECT_FALSE(d.dispatch_command(inv));
    // A caller may pass a declined invocation on to another handler, so its name, arguments and
    // unanswered responder must all still be there.
    EXPECT_EQ(inv.command, name);
    EXPECT_EQ(inv.arguments.object(), (Json{{"text", "x"}}));
    EXPECT_FALSE(inv.responder.answered());

    Answer a = call_command(d, name, Json{{"text", "x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(parsed(a), Json("Command " + name + " not found"));
  }
  // Eight names were tried in two ways each, and none may have reached a body.
  EXPECT_EQ(f.bodies_run, 0);
}

TEST(Dispatcher, SyncCommandIsAnsweredOnTheCallingThreadBeforeDispatchReturns) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  PendingAnswer pending;
  Invocation inv{"echo_sync", Arguments("echo_sync", Json{{"text", "hi"}}), pending.responder()};
  ASSERT_TRUE(d.dispatch_command(inv));
  // Asked without waiting, so an answer that came only after dispatch_command returned would fail
  // here.
  ASSERT_TRUE(pending.ready());
  EXPECT_EQ(f.body_thread.load(), std::this_thread::get_id());
  EXPECT_EQ(*pending.wait(), (Answer{true, R"({"echo":"hi"})"}));
}

TEST(Dispatcher, TaskAndPoolCommandsAnswerFromOtherThreads) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  EXPECT_EQ(call_command(d, "echo_task", Json{{"text", "t"}}), (Answer{true, R"({"echo":"t"})"}));
  EXPECT_EQ(call_command(d, "echo_pool", Json{{"text", "p"}}), (Answer{true, R"({"echo":"p"})"}));
  // The id comes from echo_pool, the last call made. Its body stored the id before answering, so
  // the value is settled by the time the answer is read.
  EXPECT_NE(f.body_thread.load(), std::this_thread::get_id());
  EXPECT_EQ(f.bodies_run, 2);
}

TEST(Dispatcher, ArgumentRefusalsReachTheCallerInEveryRunMode) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  for (std::string name : {"echo_sync", "echo_task", "echo_pool"}) {
    SCOPED_TRACE(name);
    // The body itself returns this refusal, so it travels as an ordinary rejection and not as a
    // worker text. A missing key and a wrong type read differently, but both name the argument and
    // the command.
    EXPECT_EQ(call_command(d, name, Json::object()),
              (Answer{false, Json("invalid args `text` for command `" + name + "`: command " + name +
                                  " missing required key text")
                                 .dump()}));
    EXPECT_EQ(call_command(d, name, Json{{"text", 5}}),
              (Answer{false, Json("invalid args `text` for command `" + name +
                                  "`: invalid type: integer `5`, expected a string")
                                 .dump()}));
  }
}

TEST(Dispatcher, StopsAtTheFirstRefusedArgumentAndIgnoresExtraKeys) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  // Both keys are missing, yet only firstKey is reported, because the body returns at its first
  // refusal. Once firstKey is present, the next call reports second.
  EXPECT_EQ(parsed(call_command(d, "two_keys", Json::object())),
            Json("invalid args `firstKey` for command `two_keys`: command two_keys missing required key firstKey"));
  EXPECT_EQ(parsed(call_command(d, "two_keys", Json{{"firstKey", "a"}})),
            Json("invalid args `second` for command `two_keys`: command two_keys missing required key second"));
  EXPECT_EQ(f.bodies_run, 0);
  // The body never asks for third, so its odd type does no harm; a nullptr reply arrives as the
  // JSON text null.
  auto ok = call_command(d, "two_keys", Json{{"firstKey", "a"}, {"second", true}, {"third", {1, 2}}});
  EXPECT_EQ(ok, (Answer{true, "null"}));
  EXPECT_EQ(f.bodies_run, 1);
}

TEST(Dispatcher, BodyErrorValuesPassUnchanged) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  // An error that is returned, not thrown, skips the row's worker text. The absent subject is
  // still written, as null.
  EXPECT_EQ(call_command(d, "own_error"),
            (Answer{false, R"({"code":"ZEFT_PLOT_OFFLINE","message":"the plotter is off","subject":null})"}));
}

TEST(Dispatcher, ThrowingBodiesBecomeWorkerTextsAndLaterCallsStillWork) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  struct Case {
    std::string name;
    Json expected;
  };
  // Sync rows say "command" where the others say "task". A thrown int carries no message, so that
  // text ends after "panicked". throw_send expects an error object, and the rest expect plain
  // texts.
  const std::vector<Case> cases = {
      {"throw_sync", Json("command throw_sync panicked with message \"boom\"")},
      {"throw_task", Json("task throw_task panicked with message \"boom\"")},
      {"throw_pool", Json("task throw_pool panicked with message \"boom\"")},
      {"throw_pool_int", Json("task throw_pool_int panicked")},
      {"throw_send",
       to_json(command_error("ZEFT_PLOT_UNKNOWN",
                             "the plotter module stopped unexpectedly (task throw_send panicked with message \"boom\"). "
                             "Nothing about what reached the machine is known — check the material before re-cutting."))},
      {"throw_nest", Json("The nesting engine stopped unexpectedly (task throw_nest panicked with message \"bad ring\")")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = call_command(d, c.name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(parsed(a), c.expected);
  }
  // After six failed bodies the same dispatcher must still answer, both from the pool and on the
  // calling thread.
  EXPECT_EQ(call_command(d, "echo_pool", Json{{"text", "after"}}), (Answer{true, R"({"echo":"after"})"}));
  EXPECT_EQ(call_command(d, "echo_sync", Json{{"text", "after"}}), (Answer{true, R"({"echo":"after"})"}));
}

TEST(WorkerText, EachFormOfTheTable) {
  // description and nesting give a bare text, while the three forms between them give an error
  // object. plot_send is exercised by throw_send in the test above.
  EXPECT_EQ(worker_text(WorkerText::description, "task x panicked"), Json("task x panicked"));
  EXPECT_EQ(worker_text(WorkerText::plot_module, "d"),
            to_json(command_error("ZEFT_PLOT_UNKNOWN", "the plotter module stopped unexpectedly (d)")));
  EXPECT_EQ(worker_text(WorkerText::send_task, "d"),
            to_json(command_error("ZEFT_PLOT_UNKNOWN", "the send task failed: d")));
  EXPECT_EQ(worker_text(WorkerText::plot_module_stopped, "d"),
            to_json(command_error("ZEFT_PLOT_UNKNOWN", "the plotter module stopped (d)")));
  EXPECT_EQ(worker_text(WorkerText::nesting, "d"), Json("The nesting engine stopped unexpectedly (d)"));
}

TEST(Dispatcher, ReplyThatCannotBeWrittenIsRejectedWithTheWritersText) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  // The body succeeds, but its string starts with the byte 0xFF, which is not valid UTF-8. Writing
  // the reply fails, and the JSON library's message becomes the rejection, so the caller is not
  // left without an answer.
  Answer a = call_command(d, "not_utf8");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(parsed(a), Json("[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF"));
}

TEST(Dispatcher, TwoPoolCommandsRunAtTheSameTime) {
  // Each body waits until the others have started: only concurrent bodies finish.
  RecordingEventSink events;
  // Three calls are started, hence the count of 3. One row is called twice, which shows that a row
  // can overlap with itself as well as with another row.
  std::latch both_started(3);
  auto body = [&](const Call&) -> Outcome {
    both_started.count_down();
    bool met = false;
    // 500 turns of 10 ms give about 5 seconds. If bodies ran one after another, the first would
    // give up and answer "ran alone", so the test fails instead of hanging. try_wait may also
    // return false without cause, and the next turn makes up for that.
    for (int i = 0; i < 500 && !met; ++i) {
      met = both_started.try_wait();
      if (!met) std::this_thread::sleep_for(10ms);
    }
    return met ? reply("overlapped") : reject("ran alone");
  };
  Dispatcher d(CommandTable{{"nest_like", RunMode::pool, body}, {"send_like", RunMode::pool, body}},
               AppHandle(events));
  auto first = start_command(d, "nest_like");
  auto second = start_command(d, "nest_like");
  auto third_kind = start_command(d, "send_like");
  EXPECT_EQ(first.wait(), (Answer{true, R"("overlapped")"}));
  EXPECT_EQ(second.wait(), (Answer{true, R"("overlapped")"}));
  EXPECT_EQ(third_kind.wait(), (Answer{true, R"("overlapped")"}));
}

TEST(Dispatcher, EventsArriveInOrderAndBeforeTheAnswer) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  PendingAnswer pending;
  // The responder is made by hand so that the answer is noted in the same log as the events, and a
  // single list shows the order of both.
  d.invoke(Invocation{"progress", Arguments("progress", Json::object()),
                      Responder([&](Answer a) {
                        // Noted before the promise is set, so the log is complete once the wait
                        // below returns.
                        f.events.note("answer " + a.json);
                        pending.promise->set_value(a);
                      })});
  ASSERT_TRUE(pending.wait());
  EXPECT_EQ(f.events.log(), (std::vector<std::string>{
                                R"(event plot://progress {"sent":0})", R"(event plot://progress {"sent":1})",
                                R"(event plot://progress {"sent":2})", R"(event plot://progress {"sent":3})",
                                R"(event plot://progress {"sent":4})", R"(answer "done")"}));
}

TEST(Dispatcher, ManyCallsInFlightEachGetTheirOwnAnswer) {
  Fixture f;
  Dispatcher d(f.table(), AppHandle(f.events));
  std::vector<PendingAnswer> pending;
  for (int i = 0; i < 40; ++i) {
    // Even numbers go to echo_task and odd ones to echo_pool, 20 calls each, all started before
    // the first wait.
    pending.push_back(start_command(d, i % 2 ? "echo_pool" : "echo_task", Json{{"text", std::to_string(i)}}));
  }
  // Each text is the call's own number, so an answer delivered to the wrong call would show. The
  // calls may finish in another order than the one in which they are awaited.
  for (int i = 0; i < 40; ++i) {
    auto a = pending[i].wait();
    ASSERT_TRUE(a);
    EXPECT_EQ(parsed(*a), (Json{{"echo", std::to_string(i)}}));
  }
}

TEST(Responder, AnswersOnceAndIgnoresTheSecond) {
  int delivered = 0;
  Answer last;
  Responder r([&](Answer a) {
    ++delivered;
    last = a;
  });
  EXPECT_FALSE(r.answered());
  r.resolve(Json{{"a", 1}});
  // The first answer wins: this one is dropped, so delivered stays at 1 and last keeps the
  // resolved value.
  r.reject(Json("late"));
  EXPECT_TRUE(r.answered());
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(last, (Answer{true, R"({"a":1})"}));
}

TEST(ProductionTable, NamesAreUniqueSnakeCase) {
  auto table = production_command_table();
  std::set<std::string> seen;
  for (const auto& row : table) {
    // insert reports false for a name already seen. The dispatcher takes the first match, so the
    // body of a duplicate row would not run.
    EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    EXPECT_FALSE(row.name.empty());
    // A shell command handed over by the shell carries its group: "updater|check".
    EXPECT_LE(std::count(row.name.begin(), row.name.end(), '|'), 1) << row.name;
    // With a bar allowed at most once, this makes sure that there is text on both sides of it. It
    // relies on the name not being empty, since front and back need a character.
    EXPECT_FALSE(row.name.front() == '|' || row.name.back() == '|') << row.name;
    for (char c : row.name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '|') << row.name;
    }
    EXPECT_TRUE(row.body) << row.name;
  }
}

// A body that waits on another process (the keychain over the session bus)
// holds the main loop, and with it the window's drawing, for as long as it
// waits: none of them may run on the main thread.
TEST(ProductionTable, KeychainCommandsLeaveTheMainThread) {
  auto table = production_command_table();
  for (const char* name : {"credentials_load", "credentials_save", "credentials_clear"}) {
    auto row = std::find_if(table.begin(), table.end(), [&](const CommandRow& r) { return r.name == name; });
    // Stops here when the command is missing, because row is dereferenced next and the end
    // iterator must not be.
    ASSERT_NE(row, table.end()) << name;
    EXPECT_NE(row->mode, RunMode::sync) << name;
  }
}

}  // namespace

namespace {

// The bodies sleep for 200 ms and are started without waiting for them, so the inner block is
// meant to end while work is still under way.
TEST(Dispatcher, EndingItWaitsForTheBodiesStillRunning) {
  zeft::test::RecordingEventSink events;
  std::atomic<int> finished{0};
  auto slow = [&](const zeft::Call&) -> zeft::Outcome {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ++finished;
    return zeft::reply(nullptr);
  };
  // Declared outside the inner block so that the answers can be looked at after the dispatcher is
  // gone.
  std::vector<zeft::test::PendingAnswer> pending;
  {
    zeft::Dispatcher d(zeft::CommandTable{{"slow", zeft::RunMode::pool, slow}, {"slow_task", zeft::RunMode::task, slow}},
                       zeft::AppHandle(events));
    for (int i = 0; i < 3; ++i) pending.push_back(zeft::test::start_command(d, "slow"));
    pending.push_back(zeft::test::start_command(d, "slow_task"));
  }
  // Three pool calls and one task call make 4. Neither this check nor ready() waits, so the
  // destructor must have let the bodies finish and their answers go out, including the pool
  // answers sent from a callback.
  EXPECT_EQ(finished, 4);
  for (auto& p : pending) EXPECT_TRUE(p.ready());
}

}  // namespace
