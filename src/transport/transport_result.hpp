#pragma once
// What every transport answers the send road: the job went out (or into the
// print spool), or a coded failure for the operator.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zeft::transport {

// The failure codes a transport may answer.
inline constexpr std::string_view code_device_unreachable = "ZEFT_PLOT_DEVICE_UNREACHABLE";
inline constexpr std::string_view code_destination_not_a_machine = "ZEFT_PLOT_DESTINATION_NOT_A_MACHINE";
inline constexpr std::string_view code_timeout = "ZEFT_PLOT_TIMEOUT";
inline constexpr std::string_view code_write_failed = "ZEFT_PLOT_WRITE_FAILED";

struct TransportOutcome {
  std::string delivery;                  // "queued" (print queue) or "written" (serial, TCP)
  std::optional<std::string> spool_job;  // the print system's request id, when it gave one
  std::uint64_t bytes_written = 0;

  bool operator==(const TransportOutcome&) const = default;
};

// A refusal or failure of one send. It has no subject: the send road turns it
// into a command error whose subject is null.
struct TransportFailure {
  std::string code;     // one of the codes above
  std::string message;  // one sentence for the operator

  bool operator==(const TransportFailure&) const = default;
};

using TransportResult = std::expected<TransportOutcome, TransportFailure>;

inline TransportFailure transport_failure(std::string_view code, std::string message) {
  return TransportFailure{std::string(code), std::move(message)};
}

}  // namespace zeft::transport
