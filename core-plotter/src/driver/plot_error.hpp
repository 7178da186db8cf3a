#pragma once
// The one failure record and the one warning record of the driver reader, the
// compiler and the read-back check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeft::plotter {

// What failed. The name is also the tail of the command error code
// ("ZEFT_PLOT_" + name); the numbers never leave the process.
enum class PlotErrorKind : std::uint8_t {
  DRIVER_MISMATCH,      // the job names another driver id
  DRIVER_REVISION,      // the job names another revision of the driver
  DRIVER_INVALID,       // driver reader and validation; missing advance distance
  WITNESS_MISMATCH,     // geometry size disagrees with the witness size
  NO_GEOMETRY,          // no contour, no point, or every contour collapsed
  OVER_MACHINE_WIDTH,   // range checks
  OVER_BLANK_WIDTH,     // range checks
  OVER_MACHINE_LENGTH,  // range checks
  COORDINATE_RANGE,     // range checks; end-of-job advance target
  NEGATIVE_COORDINATE,  // range checks
  SEPARATOR_CONFLICT,   // end of job, cross-cut token
  UNSUPPORTED_ORIGIN,   // an upper origin corner
  SIMULATION_FAILED,    // read-back check
};

struct PlotError {
  std::string message;
  std::optional<std::string> subject;
  PlotErrorKind kind = PlotErrorKind::DRIVER_INVALID;

  bool operator==(const PlotError&) const = default;
};

// "DRIVER_INVALID" etc.
std::string_view plot_error_kind_name(PlotErrorKind kind);
// "ZEFT_PLOT_DRIVER_INVALID" etc.
std::string plot_error_code_text(PlotErrorKind kind);

PlotError plot_error_new(PlotErrorKind kind, std::string message);
PlotError plot_error_with_subject(PlotErrorKind kind, std::string message, std::string subject);

enum class PlotWarningCode : std::uint8_t {
  UNVERIFIED_DRIVER,            // 0 status untested or experimental
  INFERRED_FIELD,               // 1 a critical path is inferred or unknown
  OVER_GUARANTEED_WIDTH,        // 2
  OVER_PAGE_LENGTH,             // 3
  CONTOUR_DROPPED,              // 4
  END_OF_JOB_MACHINE_OWNED,     // 5
  END_OF_JOB_PLACEHOLDER,       // 6
  SEPARATOR_COLLISION,          // 7 raised when the driver is read
  UNTESTED_ACROSS_DIRECTION,    // 8 raised when the driver is read
  LONG_LEAD_IN,                 // 9
  PASSES_CLAMPED,               // 10
  FILM_SHUTTLED,                // 11
};

struct PlotWarning {
  PlotWarningCode code = PlotWarningCode::UNVERIFIED_DRIVER;
  std::string message;
  std::optional<std::string> subject;

  bool operator==(const PlotWarning&) const = default;
};

// "ZEFT_PLOT_UNVERIFIED_DRIVER" etc.
std::string_view plot_warning_code_text(PlotWarningCode code);

void push_plot_warning(std::vector<PlotWarning>& list, PlotWarning warning);

}  // namespace zeft::plotter
