#include "emit/emitter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace zeft::plotter {
namespace {

// A move is its template with every "{x}" replaced, then every "{y}" in the
// result; the emitter takes each template apart once and must still give the
// very same text, whatever the template and the coordinates.
TEST(Emitter, MovesExpandTheirTemplatesExactlyAsReplacingTheFields) {
  const std::vector<std::string> templates = {
      "PU{x},{y};", "PD{y},{x};", "{x}{y}", "{y}{x}", "{x}{x}{y}{y}", "U{x},{y}",  "{{x}y}", "{x",
      "x}{y",       "",           "PA",     "{X},{Y}", "{y}{}x}",     "{x}y}{y", "Z{ x },{y}"};
  const std::vector<PlotterPoint> points = {{0, 0},
                                            {-1, 12},
                                            {1234567, -89},
                                            {std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()}};
  for (const std::string& tmpl : templates) {
    Driver driver;
    driver.commands.move_up = tmpl;
    driver.commands.move_down = "D" + tmpl;
    Emitter emitter(driver);
    for (const PlotterPoint& p : points) {
      emitter.pen_up_to(p);
      emitter.pen_down_to(p);
    }
    ASSERT_EQ(emitter.statements().size(), 2 * points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string x = fmt::format("{}", points[i].x), y = fmt::format("{}", points[i].y);
      EXPECT_EQ(emitter.statements()[2 * i], replace_all(replace_all(tmpl, "{x}", x), "{y}", y)) << tmpl;
      EXPECT_EQ(emitter.statements()[2 * i + 1], replace_all(replace_all("D" + tmpl, "{x}", x), "{y}", y)) << tmpl;
    }
  }
}

}  // namespace
}  // namespace zeft::plotter
