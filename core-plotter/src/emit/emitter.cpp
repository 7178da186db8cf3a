/*
 * Builds the command stream in one growing string and notes the offset where each statement
 * begins, so the statements can be cut out again later. Both move templates are taken apart at
 * construction, and a move then only joins their pieces with the coordinates. Moves also update
 * the head, and pen-up moves add to the feed total. Raw statements leave the head alone, so a
 * caller that writes motion that way must set it.
 */
#include "emit/emitter.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

std::string replace_all(std::string text, std::string_view pattern, std::string_view replacement) {
  // An empty pattern would match without advancing and the loop would not end.
  if (pattern.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(pattern, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out.append(replacement);
    // The search resumes after the match in the source, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    from = at + pattern.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

namespace {

// The expansion is "{x}" replaced everywhere, then "{y}" everywhere in the
// result. A coordinate's text is digits and a sign, so it can neither make nor
// break a "{y}": every "{y}" lies in the template text between the "{x}"s, and
// the template can be split once for all moves.
Emitter::MoveTemplate compile_move(std::string_view tmpl) {
  using Part = Emitter::MoveTemplate::Part;
  // "PU{x},{y};" becomes text "PU", X, text ",", Y, text ";". In "{{x}y}" the text on either side
  // of the X stays apart, so no Y arises.
  Emitter::MoveTemplate out;
  auto add_text = [&](std::string_view text) {
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("{y}", from)) != std::string_view::npos; from = at + 3) {
      if (at > from) out.parts.emplace_back(Part::text, std::string(text.substr(from, at - from)));
      out.parts.emplace_back(Part::y, std::string());
    }
    if (from < text.size()) out.parts.emplace_back(Part::text, std::string(text.substr(from)));
  };
  std::size_t from = 0;
  for (std::size_t at; (at = tmpl.find("{x}", from)) != std::string_view::npos; from = at + 3) {
    add_text(tmpl.substr(from, at - from));
    out.parts.emplace_back(Part::x, std::string());
  }
  add_text(tmpl.substr(from));
  return out;
}

}  // namespace

// The driver is held by reference and must outlive the emitter. The opening gets no entry in
// starts_, so statements() leaves it out.
Emitter::Emitter(const Driver& driver, std::string_view opening)
    : driver_(driver),
      move_up_(compile_move(driver.commands.move_up)),
      move_down_(compile_move(driver.commands.move_down)),
      suffix_(driver.language.terminator + driver.language.line_break),
      text_(opening),
      feed_(feed_axis_index(driver.geometry.feed_axis)) {}

// Width is counted in characters, sign included, and the longer of the two moves is assumed for
// all. With "PU{x},{y}", widest (1234, -567) and a one-character suffix, that is 12 bytes a move.
// Too low an estimate costs only a reallocation.
void Emitter::reserve_moves(std::size_t moves, PlotterPoint widest) {
  const std::size_t x = fmt::format_int(widest.x).size();
  const std::size_t y = fmt::format_int(widest.y).size();
  std::size_t longest = 0;
  for (const MoveTemplate* tmpl : {&move_up_, &move_down_}) {
    std::size_t n = 0;
    for (const auto& [part, text] : tmpl->parts) {
      n += part == MoveTemplate::Part::text ? text.size() : part == MoveTemplate::Part::x ? x : y;
    }
    longest = std::max(longest, n);
  }
  text_.reserve(text_.size() + moves * (longest + suffix_.size()));
  starts_.reserve(starts_.size() + moves);
}

void Emitter::end_statement() { text_ += suffix_; }

void Emitter::emit_statement(std::string text) {
  starts_.push_back(text_.size());
  text_ += text;
  end_statement();
}

// A statement ends one suffix before the next begins, or before the end of the text for the last.
// "PA;PU;" with starts 0 and 3 gives 0 to 2 and 3 to 5. This needs the text in place, so call it
// before take_text().
std::vector<std::string> Emitter::statements() const {
  std::vector<std::string> out;
  out.reserve(starts_.size());
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::size_t end = (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - suffix_.size();
    out.emplace_back(text_, starts_[i], end - starts_[i]);
  }
  return out;
}

void Emitter::append_move(const MoveTemplate& tmpl, PlotterPoint point) {
  const fmt::format_int x(point.x);
  const fmt::format_int y(point.y);
  starts_.push_back(text_.size());
  for (const auto& [part, text] : tmpl.parts) {
    switch (part) {
      case MoveTemplate::Part::text: text_ += text; break;
      case MoveTemplate::Part::x: text_.append(x.data(), x.size()); break;
      case MoveTemplate::Part::y: text_.append(y.data(), y.size()); break;
    }
  }
  end_statement();
}

void Emitter::pen_up_to(PlotterPoint point) {
  append_move(move_up_, point);
  // Measured before head_ is overwritten, and in double so that far-apart coordinates cannot
  // overflow the subtraction. A lift in place adds nothing.
  penup_feed_ += std::fabs(static_cast<double>(point[feed_]) - static_cast<double>(head_[feed_]));
  head_ = point;
}

void Emitter::pen_down_to(PlotterPoint point) {
  append_move(move_down_, point);
  head_ = point;
}

}  // namespace zeft::plotter
