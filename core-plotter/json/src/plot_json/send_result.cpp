/*
 * Builds the JSON form of a send's outcome, delegating the nested stats and warnings to their own
 * overloads; keys appear in assignment order.
 */
#include "plot_json/send_result.hpp"

#include "plot_json/job_json.hpp"

namespace zeft::plotter::json {

nlohmann::ordered_json to_json(const SendResult& r) {
  Ordered o;
  o["driver_id"] = r.driver_id;
  o["driver_revision"] = r.driver_revision;
  o["sha256"] = r.sha256;
  o["bytes_written"] = r.bytes_written;
  o["delivery"] = r.delivery;
  o["spool_job"] = r.spool_job ? Ordered(*r.spool_job) : Ordered(nullptr);
  o["transport"] = r.transport;
  o["elapsed_ms"] = r.elapsed_ms;
  o["stats"] = to_json(r.stats);
  // Set before the loop, so a send without warnings still writes an empty array.
  o["warnings"] = Ordered::array();
  for (const auto& w : r.warnings) o["warnings"].push_back(to_json(w));
  o["calibration"] = r.calibration;
  return o;
}

}  // namespace zeft::plotter::json
