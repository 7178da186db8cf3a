#pragma once
// Tests only: a small driver record and jobs built in code, so the geometric
// stages can be tested without reading a description file.

#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "job/plot_job.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Readable points in test failure messages.
inline void PrintTo(const PlotterPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace zeft::plotter

namespace zeft::plotter::test {

// 1016 units per inch, feed along X, origin lower-left, 48 in across, 2000 in long.
inline Driver fixture_driver() {
  Driver d;
  d.schema = 2;
  d.id = "fixture";
  d.revision = 3;
  d.label = "Fixture Cutter";
  d.vendor = "Fixture";
  d.model = "F-1";
  d.status = DriverStatus::verified;
  d.verified_on = "2026-01-01";
  d.geometry.plu_per_inch = 1016;
  d.geometry.feed_axis = FeedAxis::x;
  d.geometry.flip_across = false;
  d.geometry.origin = Origin{OriginCorner::lower_left, AcrossPositive::away};
  d.limits.max_across_in = 48;
  d.limits.max_feed_in = 2000;
  d.language.dialect = Dialect::hpgl;
  d.commands.initialise = {"IN;"};
  d.commands.move_up = "PU{x},{y};";
  d.commands.move_down = "PD{x},{y};";
  d.commands.terminate = {"PU0,0;"};
  d.capabilities.tools = 1;
  d.end_of_job.owner = EndOfJobOwner::host;
  return d;
}

inline Contour contour(std::string id, std::vector<JobPoint> points, bool closed = false,
                       std::string colour = "#009846", std::string part = "") {
  Contour c;
  c.id = std::move(id);
  c.part = std::move(part);
  c.colour = std::move(colour);
  c.closed = closed;
  c.points = std::move(points);
  return c;
}

// A closed square of `side` inches with its lower-left corner at (x, y).
inline Contour square(std::string id, double x, double y, double side, std::string part = "") {
  return contour(std::move(id), {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true,
                 "#009846", std::move(part));
}

// A job for the fixture driver on a 24 in blank whose top edge is at y = 0.
inline PlotJob fixture_job(std::vector<Contour> contours) {
  PlotJob job;
  job.driver_id = "fixture";
  job.driver_revision = 3;
  job.settings.copies = 1;
  job.settings.multi_cut = 1;
  job.settings.sort = PlotSort::database;
  job.settings.start_point = PlotStartPoint::current;
  job.blank = Blank{100, 24, 0};
  job.contours = std::move(contours);
  job.witness = Extents{0, 0};
  job.tolerance_in = 0.005;
  return job;
}

// The witness the editor would send: the size of the contours' points.
inline void fit_witness(PlotJob& job) {
  bool any = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (const Contour& c : job.contours) {
    for (const JobPoint& p : c.points) {
      if (!any) {
        x0 = x1 = p[0];
        y0 = y1 = p[1];
        any = true;
      }
      x0 = p[0] < x0 ? p[0] : x0;
      x1 = p[0] > x1 ? p[0] : x1;
      y0 = p[1] < y0 ? p[1] : y0;
      y1 = p[1] > y1 ? p[1] : y1;
    }
  }
  job.witness = Extents{x1 - x0, y1 - y0};
}

}  // namespace zeft::plotter::test
