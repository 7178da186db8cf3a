#include "emit/emitter.hpp"

#include <cmath>
#include <fmt/format.h>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

std::string replace_all(std::string text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(pattern, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + pattern.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

Emitter::Emitter(const Driver& driver)
    : driver_(driver), feed_(feed_axis_index(driver.geometry.feed_axis)) {}

void Emitter::emit_statement(std::string text) { statements_.push_back(std::move(text)); }

std::string Emitter::expand_move(const std::string& tmpl, PlotterPoint point) const {
  std::string s = replace_all(tmpl, "{x}", fmt::format("{}", point.x));
  return replace_all(std::move(s), "{y}", fmt::format("{}", point.y));
}

void Emitter::pen_up_to(PlotterPoint point) {
  statements_.push_back(expand_move(driver_.commands.move_up, point));
  penup_feed_ += std::fabs(static_cast<double>(point[feed_]) - static_cast<double>(head_[feed_]));
  head_ = point;
}

void Emitter::pen_down_to(PlotterPoint point) {
  statements_.push_back(expand_move(driver_.commands.move_down, point));
  head_ = point;
}

}  // namespace zeft::plotter
