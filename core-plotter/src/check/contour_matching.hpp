#pragma once
// Comparing the cuts traced from the stream with the cuts the job asks for.

#include <vector>

#include "check/read_back_report.hpp"
#include "check/reference_contours.hpp"
#include "read/read_back.hpp"

namespace zeft::plotter {

// The job's tolerance in plotter units, as the check allows it: the job's
// `tolerance_in` (not a number or negative counts as 0) plus one unit.
double read_back_tolerance(double tolerance_in, std::uint32_t plu_per_inch);

// Every traced contour against the unused reference contours (both directions),
// then the reference contours never traced, then the total blade-down length.
void match_contours(const std::vector<ReferenceContour>& references, const ReadBack& read_back,
                    double tolerance_plu, std::uint32_t plu_per_inch, std::vector<Finding>& findings);

}  // namespace zeft::plotter
