/*
 * Turns error kinds and warning codes into stable text codes and builds the error values that
 * carry them. An error's code is put together from a shared prefix and the name of its kind, while
 * a warning's code is stored whole. Both lookups also answer for a value outside the enum.
 */
#include "driver/plot_error.hpp"

#include <utility>

namespace zeft::plotter {

// The views point at string literals, so they stay valid for the life of the program.
std::string_view plot_error_kind_name(PlotErrorKind kind) {
  switch (kind) {
    case PlotErrorKind::DRIVER_MISMATCH: return "DRIVER_MISMATCH";
    case PlotErrorKind::DRIVER_REVISION: return "DRIVER_REVISION";
    case PlotErrorKind::DRIVER_INVALID: return "DRIVER_INVALID";
    case PlotErrorKind::WITNESS_MISMATCH: return "WITNESS_MISMATCH";
    case PlotErrorKind::NO_GEOMETRY: return "NO_GEOMETRY";
    case PlotErrorKind::OVER_MACHINE_WIDTH: return "OVER_MACHINE_WIDTH";
    case PlotErrorKind::OVER_BLANK_WIDTH: return "OVER_BLANK_WIDTH";
    case PlotErrorKind::OVER_MACHINE_LENGTH: return "OVER_MACHINE_LENGTH";
    case PlotErrorKind::COORDINATE_RANGE: return "COORDINATE_RANGE";
    case PlotErrorKind::NEGATIVE_COORDINATE: return "NEGATIVE_COORDINATE";
    case PlotErrorKind::SEPARATOR_CONFLICT: return "SEPARATOR_CONFLICT";
    case PlotErrorKind::UNSUPPORTED_ORIGIN: return "UNSUPPORTED_ORIGIN";
    case PlotErrorKind::SIMULATION_FAILED: return "SIMULATION_FAILED";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer; it then
  // reads as an invalid driver.
  return "DRIVER_INVALID";
}

// For example, `NO_GEOMETRY` gives "ZEFT_PLOT_NO_GEOMETRY". The name is copied into a string first
// because `+` does not join a string and a view before C++26.
std::string plot_error_code_text(PlotErrorKind kind) {
  return std::string("ZEFT_PLOT_") + std::string(plot_error_kind_name(kind));
}

// Leaves the subject absent rather than empty, so a caller can tell "no driver to name" from a
// blank name.
PlotError plot_error_new(PlotErrorKind kind, std::string message) {
  return PlotError{std::move(message), std::nullopt, kind};
}

PlotError plot_error_with_subject(PlotErrorKind kind, std::string message, std::string subject) {
  return PlotError{std::move(message), std::move(subject), kind};
}

std::string_view plot_warning_code_text(PlotWarningCode code) {
  switch (code) {
    case PlotWarningCode::UNVERIFIED_DRIVER: return "ZEFT_PLOT_UNVERIFIED_DRIVER";
    case PlotWarningCode::INFERRED_FIELD: return "ZEFT_PLOT_INFERRED_FIELD";
    case PlotWarningCode::OVER_GUARANTEED_WIDTH: return "ZEFT_PLOT_OVER_GUARANTEED_WIDTH";
    case PlotWarningCode::OVER_PAGE_LENGTH: return "ZEFT_PLOT_OVER_PAGE_LENGTH";
    case PlotWarningCode::CONTOUR_DROPPED: return "ZEFT_PLOT_CONTOUR_DROPPED";
    case PlotWarningCode::END_OF_JOB_MACHINE_OWNED: return "ZEFT_PLOT_END_OF_JOB_MACHINE_OWNED";
    case PlotWarningCode::END_OF_JOB_PLACEHOLDER: return "ZEFT_PLOT_END_OF_JOB_PLACEHOLDER";
    case PlotWarningCode::SEPARATOR_COLLISION: return "ZEFT_PLOT_SEPARATOR_COLLISION";
    case PlotWarningCode::UNTESTED_ACROSS_DIRECTION: return "ZEFT_PLOT_UNTESTED_ACROSS_DIRECTION";
    case PlotWarningCode::LONG_LEAD_IN: return "ZEFT_PLOT_LONG_LEAD_IN";
    case PlotWarningCode::PASSES_CLAMPED: return "ZEFT_PLOT_PASSES_CLAMPED";
    case PlotWarningCode::FILM_SHUTTLED: return "ZEFT_PLOT_FILM_SHUTTLED";
  }
  // An unmatched value shares its text with `UNVERIFIED_DRIVER`, so the text alone does not tell
  // them apart.
  return "ZEFT_PLOT_UNVERIFIED_DRIVER";
}

// Appends without looking for duplicates, so the list keeps the order in which warnings were
// raised.
void push_plot_warning(std::vector<PlotWarning>& list, PlotWarning warning) {
  list.push_back(std::move(warning));
}

}  // namespace zeft::plotter
