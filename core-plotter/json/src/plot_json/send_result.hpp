#pragma once
// What a send answers: which driver compiled the stream, its digest, how the
// transport delivered it, how long the road took, the job's figures and the
// warnings the operator should see.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/plot_error.hpp"
#include "emit/compiled_job.hpp"
#include "plot_json/strict_json.hpp"

namespace zeft::plotter::json {

struct SendResult {
  std::string driver_id;
  std::uint32_t driver_revision = 0;
  std::string sha256;
  std::uint64_t bytes_written = 0;
  std::string delivery;                  // "written" or "queued"
  std::optional<std::string> spool_job;  // the print service's request id
  std::string transport;                 // the device text, and the serial line for a port
  std::uint64_t elapsed_ms = 0;
  PlotStats stats;
  std::vector<PlotWarning> warnings;
  bool calibration = false;
};

// Every key always written, in the order of the fields above.
nlohmann::ordered_json to_json(const SendResult& result);

}  // namespace zeft::plotter::json
