/*
 * Hands a job to `lp` and turns what happens into one result. The queue name is resolved first;
 * then a second thread feeds the pipe while the calling thread collects the output of `lp` and
 * waits for its end. The two threads share one outcome record, read after the join, so it needs no
 * lock. The result is judged in a fixed order: time-out, failed wait, writer trouble, then the
 * exit status.
 */
#include "transport/print/print_queue_send.hpp"

#include <cerrno>
#include <cstring>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>

#include "lib/utf8.hpp"
#include "transport/child_process.hpp"
#include "transport/print/queue_name.hpp"
#include "transport/text.hpp"

namespace zeft::transport {

namespace {

// How the writing thread ended. The error text is filled for a failed write and stays empty for
// the other two kinds.
struct WriterOutcome {
  enum class Kind { done, failed, stopped };
  Kind kind = Kind::stopped;  // stays "stopped" when the thread ends abnormally
  std::string error;
};

// Writes every byte into the pipe, then closes it so `lp` sees the job's end.
void write_all(int fd, std::string_view bytes, WriterOutcome& outcome) {
  // An exception leaving a thread's function would end the whole process, so the catch turns it
  // into the stopped outcome.
  try {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      // A signal interrupted the write before a byte moved, so the same range is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // The errno text is taken before close, which may itself change errno.
        outcome = {WriterOutcome::Kind::failed, std::strerror(errno)};
        ::close(fd);
        return;
      }
      if (n == 0) {
        outcome = {WriterOutcome::Kind::failed, "the print system took no bytes"};
        ::close(fd);
        return;
      }
      // A pipe may take less than was offered: if 60 of 100 bytes go in, the next write starts at
      // offset 60 and offers 40.
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    outcome = {WriterOutcome::Kind::done, {}};
  } catch (...) {
    ::close(fd);
    outcome = {WriterOutcome::Kind::stopped, {}};
  }
}

}  // namespace

std::optional<std::string> spool_job_of(std::string_view out) {
  constexpr std::string_view phrase = "request id is ";
  auto at = out.find(phrase);
  if (at == std::string_view::npos) return std::nullopt;
  // For "request id is Plotter_A-17 (1 file(s))" the rest is "Plotter_A-17 (1 file(s))", and its
  // first word is the id.
  auto rest = out.substr(at + phrase.size());
  auto words = words_of(rest);
  if (words.empty()) return std::nullopt;
  return std::string(words.front());
}

TransportResult send_via_print_queue(std::string_view queue_in, std::string_view bytes, std::string_view title,
                                     const PrintQueueOptions& options) {
  auto found = find_print_queue(queue_in, options);
  if (!found) return std::unexpected(found.error());
  // The listed name goes to `lp`, not the caller's text, which may carry blanks around it.
  const std::string queue = found->queue;

  if (queue.size() >= 4 && queue.starts_with("usb:")) {
    return std::unexpected(transport_failure(code_device_unreachable, is_usb_device_path(queue.substr(4))
                                                                          ? "direct USB is a Windows path"
                                                                          : "that is not a USB device on this computer"));
  }
  if (queue.starts_with("com:")) {
    return std::unexpected(transport_failure(
        code_device_unreachable, fmt::format("`{}` is a serial port and was not sent through the print system", queue)));
  }

  auto lp = ChildProcess::start("lp", {"-d", queue, "-o", "raw", "-t", std::string(title)}, ChildInput::pipe);
  if (!lp) {
    return std::unexpected(transport_failure(
        code_device_unreachable, fmt::format("this computer has no `lp` command, so it cannot print at all ({})", lp.error())));
  }

  // The thread holds a reference to this record and a view of the caller's bytes, so no path may
  // leave the function between its start and the join.
  WriterOutcome written;
  // From here the writer owns the descriptor and closes it on each of its ways out; without that
  // close `lp` would wait for more input.
  int input = lp->release_input();
  std::thread writer([input, bytes, &written] { write_all(input, bytes, written); });

  // Reads `lp`'s answer while it takes the job, and stops it at its limit.
  ChildRun run = lp->run_to_end(options.limits.lp, options.limits.tool_poll);
  writer.join();

  if (run.end == ChildRun::End::timed_out) {
    // Decided before the writer's outcome: its broken pipe is only the echo of
    // stopping `lp`.
    return std::unexpected(transport_failure(
        code_timeout,
        "the print system did not take the job within 60s, so `lp` was stopped. Part of the job may be waiting in "
        "the queue — cancel it in the system's printer settings before cutting again."));
  }
  if (run.end == ChildRun::End::wait_failed) {
    return std::unexpected(
        transport_failure(code_write_failed, fmt::format("`lp` could not be waited for: {}", run.wait_error)));
  }
  if (written.kind == WriterOutcome::Kind::stopped) {
    return std::unexpected(transport_failure(
        code_write_failed,
        "the job could not be handed to the print system (the writing thread stopped unexpectedly). Re-cut from the "
        "start on fresh film."));
  }
  // Checked before the exit status, so an `lp` that exits with 0 after a failed write still gives
  // a failure.
  if (written.kind == WriterOutcome::Kind::failed) {
    return std::unexpected(transport_failure(
        code_write_failed,
        fmt::format("the job could not be handed to the print system ({}). Nothing, or only part of it, reached the "
                    "queue — check the queue is not paused and re-send.",
                    written.error)));
  }
  // A missing request id does not undo success; the job is then reported as queued without one.
  if (run.exit.success()) {
    return TransportOutcome{"queued", spool_job_of(utf8_lossy(run.out)), bytes.size()};
  }
  auto err = std::string(trim(utf8_lossy(run.err)));
  return std::unexpected(transport_failure(
      code_write_failed,
      fmt::format("the print system refused the job{}. A paused or disabled queue is the usual cause — check it in "
                  "the system's printer settings.",
                  err.empty() ? std::string() : ": " + err)));
}

}  // namespace zeft::transport
