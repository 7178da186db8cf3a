/*
 * Replays a token list as pen motion and writes contours, blade travel and three flags into the
 * same ReadBack that holds the tokens. Interpreter::apply changes mode and pen state per token and
 * sends coordinate pairs and arc chords through move_to, the one place that adds travel and
 * appends points. A contour stays in open_ until a pen lift, a tool change, IN or the end of the
 * tokens hands it to finish_contour.
 */
#include "read/pen_interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

constexpr double kPi = 3.141592653589793;

double distance(PlotterPoint a, PlotterPoint b) {
  // Subtracting in 128 bits keeps two coordinates at opposite ends of the 64-bit range from
  // overflowing.
  const double dx = static_cast<double>(static_cast<__int128>(b.x) - a.x);
  const double dy = static_cast<double>(static_cast<__int128>(b.y) - a.y);
  return std::sqrt(dx * dx + dy * dy);
}

class Interpreter {
 public:
  Interpreter(ReadBack& out, std::uint32_t plu_per_inch)
      : out_(out), plu_(static_cast<double>(plu_per_inch)) {}

  void run() {
    for (const StreamToken& token : out_.tokens) apply(token);
    finish_contour();
  }

 private:
  PlotterPoint position_of(double x, double y, bool relative) const {
    PlotterPoint p{stream_coordinate(x), stream_coordinate(y)};
    if (relative) p = {saturating_add(position_.x, p.x), saturating_add(position_.y, p.y)};
    return p;
  }

  void move_to(PlotterPoint p) {
    if (pen_down_) {
      out_.blade_down_in += distance(position_, p) / plu_;
      if (!open_) open_ = std::vector<PlotterPoint>{position_};
      open_->push_back(p);
    }
    position_ = p;
  }

  void moves(const TokenNumbers& n) {
    // Pairs are relative to the position the previous pair left, and an unpaired last number is
    // dropped.
    for (std::size_t k = 0; k + 1 < n.size(); k += 2) move_to(position_of(n[k], n[k + 1], !absolute_));
  }

  void finish_contour() {
    if (!open_) return;
    // A pen lowered and lifted without a move leaves one point, which is no cut and is discarded.
    if (open_->size() >= 2) {
      const bool closed = open_->front() == open_->back();
      out_.contours.push_back(StreamContour{std::move(*open_), closed});
    }
    open_.reset();
  }

  void arcs(const StreamToken& token, bool centre_relative) {
    const auto& n = token.params;
    std::size_t k = 0;
    while (n.size() - k >= 3) {
      // Four numbers are taken while four remain, so seven are read as 4 + 3; the fourth has no
      // effect on the chords.
      const std::size_t group = n.size() - k >= 4 ? 4 : 3;
      const PlotterPoint centre = position_of(n[k], n[k + 1], centre_relative);
      const double sweep = n[k + 2];
      k += group;
      const double r = distance(position_, centre);
      if (r == 0 || !std::isfinite(r) || sweep == 0 || !std::isfinite(sweep)) continue;
      for (const PlotterPoint& p : arc_chord_ends(position_, centre, sweep)) move_to(p);
    }
  }

  void apply(const StreamToken& token) {
    const std::string& m = token.mnemonic;
    if (m == "IN") {
      finish_contour();
      absolute_ = true;
      position_ = {0, 0};
      pen_down_ = false;
      pen_up_seen_ = false;
    } else if (m == "PA" || m == "PR") {
      absolute_ = m == "PA";
      if (m == "PR") out_.relative_seen = true;
      moves(token.params);
    } else if (m == "PU") {
      pen_up_seen_ = true;
      if (pen_down_) finish_contour();
      // The pen must count as up before the moves run, or move_to would record them as cuts.
      pen_down_ = false;
      moves(token.params);
      finish_contour();
      pen_down_ = false;
    } else if (m == "PD") {
      if (!open_ && !pen_down_ && !pen_up_seen_) out_.pd_without_pu = true;
      if (!open_) open_ = std::vector<PlotterPoint>{position_};
      pen_down_ = true;
      moves(token.params);
    } else if (m == "SP") {
      if (open_ && pen_down_) out_.tool_change_down = true;
      finish_contour();
      // pen_down_ is left as it was, so a move after SP still cuts and opens a new contour at the
      // current position.
      pen_up_seen_ = false;
    } else if (m == "AA" || m == "AR") {
      arcs(token, m == "AR");
    }
  }

  ReadBack& out_;
  double plu_;
  PlotterPoint position_{0, 0};
  bool absolute_ = true;
  bool pen_down_ = false;
  bool pen_up_seen_ = false;
  std::optional<std::vector<PlotterPoint>> open_;
};

}  // namespace

std::int64_t stream_coordinate(double value) {
  if (std::isnan(value)) return 0;
  // The addend is the double just below 0.5. With 0.5 itself, 0.49999999999999994 would sum to 1
  // and round up; this way it gives 0, while 0.5 still gives 1.
  return saturate_to_i64(std::trunc(value + std::copysign(0.49999999999999994, value)));
}

std::vector<PlotterPoint> arc_chord_ends(PlotterPoint from, PlotterPoint centre, double sweep_deg) {
  const double xc = static_cast<double>(centre.x);
  const double yc = static_cast<double>(centre.y);
  const double r = distance(from, centre);
  const double theta0 = std::atan2(static_cast<double>(from.y) - yc, static_cast<double>(from.x) - xc);
  const double delta = sweep_deg * kPi / 180.0;
  // The angle whose chord strays 0.1 unit from the arc: about 0.0894 for r = 100, so 71 chords for
  // a full circle. The lower bound prevents division by zero when a huge radius makes acos return
  // 0.
  const double step =
      2.0 * std::max(std::acos(std::min(1.0, std::max(-1.0, 1.0 - 0.1 / std::max(r, 1.0)))), 0.000001);
  const double by_sagitta = std::max(std::ceil(std::abs(delta) / step), 1.0);
  const double by_angle = std::ceil(2.0 * std::abs(sweep_deg));
  const double by_length = std::ceil(r * std::abs(delta) * 0.25);
  // The clamp comes before the cast, so the count always fits and one arc yields at most 20000
  // points.
  const double count = std::clamp(std::max(by_sagitta, std::min(by_angle, by_length)), 1.0, 20000.0);
  const auto n = static_cast<std::size_t>(count);
  std::vector<PlotterPoint> ends;
  ends.reserve(n);
  auto at = [&](double angle) {
    return PlotterPoint{stream_coordinate(xc + r * std::cos(angle)), stream_coordinate(yc + r * std::sin(angle))};
  };
  for (std::size_t j = 1; j < n; ++j) {
    ends.push_back(at(theta0 + delta * static_cast<double>(j) / static_cast<double>(n)));
  }
  ends.push_back(at(theta0 + delta));
  return ends;
}

void interpret_tokens(ReadBack& read_back, std::uint32_t plu_per_inch) {
  Interpreter(read_back, plu_per_inch).run();
}

}  // namespace zeft::plotter
