#pragma once
// Cutting one polyline at panel boundaries along the feed axis. Each piece that
// stops at a boundary runs on a short walk past it, so neighbouring panels' cuts
// overlap.

#include <cstdint>
#include <vector>

#include "transform/plotter_point.hpp"

namespace zeft::plotter {

struct PanelPiece {
  std::vector<PlotterPoint> points;
  std::int64_t panel = 0;

  bool operator==(const PanelPiece&) const = default;
};

// Panel k covers feed coordinates [offset + k * length, offset + (k + 1) * length).
// `walk` is the run-on past a boundary in plotter units. Pieces come in cut order.
std::vector<PanelPiece> segment_polyline(const std::vector<PlotterPoint>& points, Axis axis,
                                         std::int64_t offset, std::int64_t length, double walk);

// The points met walking `distance` along `path` from point `start` (the last one
// interpolated and rounded); empty when the distance is not positive.
std::vector<PlotterPoint> walk_along(const std::vector<PlotterPoint>& path, std::size_t start,
                                     double distance);

}  // namespace zeft::plotter
