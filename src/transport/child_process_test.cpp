#include "transport/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using zeft::transport::ChildInput;
using zeft::transport::ChildProcess;
using zeft::transport::ChildRun;

// A tool that closes its output and then ends a moment later (as `hostname`
// and other short tools do between their last write and their exit): its end
// is seen when it happens, not one poll interval after the output closed.
TEST(ChildProcessRun, EndAfterClosingOutputIsSeenAtOnce) {
  auto child = ChildProcess::start("sh", {"-c", "exec >&- 2>&-; sleep 0.2; exit 3"}, ChildInput::null_device);
  ASSERT_TRUE(child.has_value()) << child.error();
  const auto started = std::chrono::steady_clock::now();
  ChildRun run = child->run_to_end(30s, 5s);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(run.end, ChildRun::End::exited);
  EXPECT_TRUE(run.exit.exited_normally);
  EXPECT_EQ(run.exit.exit_code, 3);
  EXPECT_LT(took, 3s);
}

TEST(ChildProcessRun, OutputIsReadToTheEndAndTheLimitStillHolds) {
  auto talker = ChildProcess::start("sh", {"-c", "printf 'out'; printf 'err' >&2"}, ChildInput::null_device);
  ASSERT_TRUE(talker.has_value()) << talker.error();
  ChildRun said = talker->run_to_end(30s, 5s);
  EXPECT_EQ(said.end, ChildRun::End::exited);
  EXPECT_EQ(said.out, "out");
  EXPECT_EQ(said.err, "err");

  auto sleeper = ChildProcess::start("sh", {"-c", "exec >&- 2>&-; sleep 30"}, ChildInput::null_device);
  ASSERT_TRUE(sleeper.has_value()) << sleeper.error();
  const auto started = std::chrono::steady_clock::now();
  ChildRun stopped = sleeper->run_to_end(300ms, 50ms);
  EXPECT_EQ(stopped.end, ChildRun::End::timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
