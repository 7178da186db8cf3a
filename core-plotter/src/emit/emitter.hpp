#pragma once
// The statement list under construction: every statement is the expansion of one
// of the driver's templates, and the emitter tracks where the head is after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Every non-overlapping occurrence of `pattern`, left to right, replaced.
std::string replace_all(std::string text, std::string_view pattern, std::string_view replacement);

class Emitter {
 public:
  explicit Emitter(const Driver& driver);

  // Room for `statements` statements in all, so a large job fills the list
  // without moving it.
  void reserve(std::size_t statements) { statements_.reserve(statements); }
  // One statement, as given.
  void emit_statement(std::string text);
  // `move_up` to the point; counts its feed-axis distance as pen-up feed.
  void pen_up_to(PlotterPoint point);
  // `move_down` to the point.
  void pen_down_to(PlotterPoint point);
  // Moves the head without writing (an arc statement ends where its fit says).
  void set_head(PlotterPoint point) { head_ = point; }

  PlotterPoint head() const { return head_; }
  Axis feed() const { return feed_; }
  double penup_feed() const { return penup_feed_; }
  const Driver& driver() const { return driver_; }
  const std::vector<std::string>& statements() const { return statements_; }
  std::vector<std::string> take_statements() { return std::move(statements_); }

  // A move template taken apart once: its literal text, and where the X and
  // the Y of the point go.
  struct MoveTemplate {
    enum class Part : std::uint8_t { text, x, y };
    std::vector<std::pair<Part, std::string>> parts;
  };

 private:
  std::string expand_move(const MoveTemplate& tmpl, PlotterPoint point) const;

  const Driver& driver_;
  MoveTemplate move_up_;
  MoveTemplate move_down_;
  std::vector<std::string> statements_;
  PlotterPoint head_{0, 0};
  Axis feed_ = 0;
  double penup_feed_ = 0;
};

}  // namespace zeft::plotter
