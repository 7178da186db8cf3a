#pragma once
// The stream under construction: every statement is the expansion of one of the
// driver's templates, written straight after the ones before it with the
// language's terminator and line break, and the emitter tracks where the head is
// after it.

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
  // `opening` comes first in the stream, before any statement.
  explicit Emitter(const Driver& driver, std::string_view opening = {});

  // Room for `moves` more moves, none of whose coordinates is wider in text
  // than `widest`'s, so a large job fills the stream without moving it.
  void reserve_moves(std::size_t moves, PlotterPoint widest);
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
  // The stream so far.
  const std::string& text() const { return text_; }
  std::string take_text() { return std::move(text_); }
  // Each statement so far, without its terminator and line break.
  std::size_t statement_count() const { return starts_.size(); }
  std::vector<std::string> statements() const;

  // A move template taken apart once: its literal text, and where the X and
  // the Y of the point go.
  struct MoveTemplate {
    enum class Part : std::uint8_t { text, x, y };
    std::vector<std::pair<Part, std::string>> parts;
  };

 private:
  void append_move(const MoveTemplate& tmpl, PlotterPoint point);
  void end_statement();

  const Driver& driver_;
  MoveTemplate move_up_;
  MoveTemplate move_down_;
  std::string suffix_;  // the terminator and the line break
  std::string text_;
  std::vector<std::size_t> starts_;  // where each statement begins in text_
  PlotterPoint head_{0, 0};
  Axis feed_ = 0;
  double penup_feed_ = 0;
};

}  // namespace zeft::plotter
