#pragma once
// The plot job and the calibration record read straight from JSON text into
// their records, with no JSON document in between: a whole kit of a hundred
// thousand points is read in a few milliseconds.
//
// This reader takes only the plain road: a well-formed object in which every
// key is one the record declares, given once, with a value of the right kind
// and range. On anything else it answers none, and the caller reads the text
// the strict generic way, which accepts the same texts with the same values and
// words every refusal; so whatever this reader answers, the generic reading
// would have answered too.
#include <optional>
#include <string_view>

#include "driver/calibration.hpp"
#include "job/plot_job.hpp"

namespace zeft::plotter::json {

std::optional<PlotJob> read_plot_job_direct(std::string_view text);
std::optional<CalibrationRecord> read_calibration_record_direct(std::string_view text);

}  // namespace zeft::plotter::json
