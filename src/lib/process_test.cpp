/*
 * Checks the process set-up in forked children, because it changes signal handling and descriptors
 * that the test runner itself uses. Each child reports its verdict through its exit status, 0
 * meaning success.
 */
#include "lib/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `child` in a forked process and returns its exit status (-1 when it did not exit).
template <typename F>
int in_child(F child) {
  pid_t pid = fork();
  // _exit skips the exit handlers and stream flushing inherited from the test runner.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_dev_null(int fd) {
  struct stat a {}, b {};
  if (fstat(fd, &a) != 0 || stat("/dev/null", &b) != 0) return false;
  // st_rdev identifies the device itself, so a descriptor matches however it was opened.
  return a.st_rdev == b.st_rdev && S_ISCHR(a.st_mode);
}

TEST(PrepareProcess, ReopensClosedStandardStreamsOnTheNullDevice) {
  int status = in_child([] {
    close(0);
    close(1);
    close(2);
    zeft::prepare_process();
    return (is_dev_null(0) && is_dev_null(1) && is_dev_null(2)) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(PrepareProcess, LeavesOpenStreamsAlone) {
  int status = in_child([] {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    // Descriptor 1 now refers to a pipe, so replacing it with the null device would show.
    dup2(fds[1], 1);
    zeft::prepare_process();
    return is_dev_null(1) ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(PrepareProcess, WritingIntoAClosedPipeFailsInsteadOfEndingTheProcess) {
  int status = in_child([] {
    zeft::prepare_process();
    int fds[2];
    if (pipe(fds) != 0) return 2;
    close(fds[0]);
    ssize_t n = write(fds[1], "x", 1);
    return (n == -1 && errno == EPIPE) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
