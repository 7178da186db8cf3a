#pragma once
// The shop's calibration record: what was measured on one cut calibration
// figure, laid over the driver description at every load.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "driver/record_reading.hpp"
#include "driver/toml_document.hpp"

namespace zeft::plotter {

struct CalibrationRecord {
  std::uint32_t schema = 1;
  std::string driver_id;
  std::uint32_t driver_revision = 0;
  std::string measured_on;
  double measured_feed_in = 0;    // edge along the roll (asked 10 in)
  double measured_across_in = 0;  // edge across the roll (asked 6 in)
  bool notch_feed_end = false;    // notch at the far end along the roll
  bool notch_across_far = false;  // notch at the far edge of the film
  std::string note;
  bool operator==(const CalibrationRecord&) const = default;
};

// The record layout this build writes and reads.
inline constexpr std::uint32_t calibration_schema = 1;

// Why a record of another layout is refused, or nothing for one this build knows.
std::optional<std::string> unknown_calibration_schema(const CalibrationRecord& record);

// The fixed 422-byte comment that opens every calibration file.
std::string_view calibration_file_header();

// The file text: the header, then the nine keys in declaration order.
std::string write_calibration_toml(const CalibrationRecord& record);

// Reads a calibration file; a refusal is the TOML reader's report (positioned
// like a driver file's, without the driver prefix).
std::expected<CalibrationRecord, std::string> read_calibration_toml(std::string_view text);
ReadResult<CalibrationRecord> read_calibration_record(const toml::Value& value);

// Lays the record over `driver`. On success the driver holds the derived scale,
// feed axis and across direction, the four geometry paths are `measured`, and
// the notes say what changed; on refusal the driver is untouched.
std::expected<std::vector<std::string>, std::string> apply_calibration(
    Driver& driver, const CalibrationRecord& record);

}  // namespace zeft::plotter
