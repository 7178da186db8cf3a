#pragma once
// How a transport reports the bytes it has written: the "plot://progress"
// event {"job", "sent", "total"} through the dispatcher's event sink.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/event_sink.hpp"
#include "lib/json.hpp"

namespace zeft::transport {

inline constexpr std::string_view progress_event_name = "plot://progress";

struct ProgressContext {
  EventSink* events = nullptr;  // where events go; null: nowhere
  std::string job_sha256;       // lower-case hexadecimal digest of the stream being sent
  std::uint64_t total = 0;      // bytes in the stream

  // Emits {"job", "sent", "total"}. Progress never fails a send: a sink that
  // fails or throws is ignored.
  void report(std::uint64_t sent) const;
};

// The payload of one progress event, keys in the order job, sent, total.
Json progress_payload(std::string_view job_sha256, std::uint64_t sent, std::uint64_t total);

}  // namespace zeft::transport
