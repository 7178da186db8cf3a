#include "transport/progress_context.hpp"

namespace zeft::transport {

Json progress_payload(std::string_view job_sha256, std::uint64_t sent, std::uint64_t total) {
  Json payload;
  payload["job"] = std::string(job_sha256);
  payload["sent"] = sent;
  payload["total"] = total;
  return payload;
}

void ProgressContext::report(std::uint64_t sent) const {
  if (!events) return;
  try {
    (void)events->emit(progress_event_name, progress_payload(job_sha256, sent, total));
  } catch (...) {
    // A listener that cannot take the event changes nothing about the send.
  }
}

}  // namespace zeft::transport
