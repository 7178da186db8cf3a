// The plot commands' JSON records, read strictly: one text through the strict
// parser, then through every record reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plot_json/job_json.hpp"
#include "plot_json/strict_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = zeft::plotter::json;
  auto value = json::parse_strict(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  (void)json::read_plot_job(*value);
  (void)json::read_plot_settings(*value);
  (void)json::read_contour(*value);
  (void)json::read_blank(*value);
  (void)json::read_extents(*value);
  (void)json::read_tool_assign(*value);
  (void)json::read_calibration_record(*value);
  (void)json::read_plot_device(*value);
  (void)json::read_machine_job_settings(*value);
  return 0;
}
