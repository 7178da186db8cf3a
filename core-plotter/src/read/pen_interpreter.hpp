#pragma once
// Plays the tokens of a stream the way the plotter would and traces the cuts the
// blade makes, arcs approximated by short chords.

#include <cstdint>
#include <vector>

#include "read/read_back.hpp"
#include "read/stream_token.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Fills `contours`, `blade_down_in` and the three facts of `read_back` from its
// `tokens`.
void interpret_tokens(ReadBack& read_back, std::uint32_t plu_per_inch);

// A stream number as a position: rounded half away from zero, saturating, 0 for
// not a number.
std::int64_t stream_coordinate(double value);

// The chord ends of an arc from `from` about `centre` by `sweep_deg` degrees.
std::vector<PlotterPoint> arc_chord_ends(PlotterPoint from, PlotterPoint centre, double sweep_deg);

}  // namespace zeft::plotter
