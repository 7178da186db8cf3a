/*
 * Reads a plot job or a calibration record in one forward pass over JSON text, filling the
 * record's fields as their values come by. A cursor, Text, recognises tokens; the object and list
 * templates handle braces, commas, keys and presence, and call back into one function per record
 * for the values. They share nothing but the cursor and the record being filled. A false from one
 * step travels up through its callers to read_whole, which drops the half-filled record and
 * answers none. In each record function the order of the names array fixes both the case numbers
 * and the bits of the required mask, so the three change together.
 */
#include "plot_json/direct_records.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "text/utf8_lossy.hpp"

namespace zeft::plotter::json {

namespace {

// A cursor over the text. Every reading step answers false when the text
// leaves the plain road; the whole reading then gives up at once.
class Text {
 public:
  // Keeps pointers into the caller's text without copying it, so the text must outlive the cursor
  // and the keys it hands out.
  explicit Text(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Trailing blanks are skipped before the test, so a final newline still counts as the end.
  bool at_end() {
    space();
    return p_ == end_;
  }
  // The next character after blanks, taken when it is `c`.
  bool take(char c) {
    // The blanks stay consumed even when the character does not match, which is harmless because
    // blanks between tokens carry no meaning.
    space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool peek(char c) {
    space();
    return p_ != end_ && *p_ == c;
  }

  // A key without escapes, quotes included in the reading.
  bool key(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      const auto c = static_cast<unsigned char>(*p_);
      // Keys are compared as raw bytes later, so one spelled with an escape or with bytes outside
      // ASCII is given up here rather than decoded.
      if (c < 0x20 || c == '\\' || c >= 0x80) return false;
      ++p_;
    }
    if (p_ == end_) return false;
    // A view into the source text, not a copy.
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

  // Copies whole stretches instead of single characters: `run` marks the first byte not yet
  // copied. For a\nb with an escaped newline, "a" is appended at the backslash, escape() adds the
  // newline, and "b" is appended at the closing quote.
  bool text(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    const char* run = p_;
    while (true) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      // JSON allows control characters in a string only as escapes; 0x7F is not among them and
      // passes.
      if (c < 0x20) return false;
      if (c == '\\') {
        out.append(run, p_);
        ++p_;
        if (!escape(out)) return false;
        run = p_;
      } else if (c < 0x80) {
        ++p_;
      } else if (!utf8()) {
        return false;
      }
    }
  }

  bool boolean(bool& out) {
    space();
    if (word("true")) {
      out = true;
      return true;
    }
    if (word("false")) {
      out = false;
      return true;
    }
    return false;
  }
  // On false only blanks have been passed, so the caller can go on to read a value from the same
  // place; nullable relies on this.
  bool null() {
    space();
    return word("null");
  }

  // A whole number without sign, fraction or exponent, at most `max`.
  bool whole(std::uint64_t max, std::uint64_t& out) {
    Number n;
    // Nineteen digits reach at most 9999999999999999999, below 2^64, so the magnitude is exact; a
    // twentieth digit could overflow. A minus sign is refused even in "-0".
    if (!number(n) || n.negative || !n.integral || n.digits > 19) return false;
    if (n.magnitude > max) return false;
    out = n.magnitude;
    return true;
  }

  // Any number, as the generic reading gives it as a double: whole numbers
  // through their 64-bit integer, the others rounded once from the text.
  bool real(double& out) {
    Number n;
    if (!number(n)) return false;
    if (n.integral) {
      if (n.digits > 19) return false;  // may exceed 64 bits: the generic reading knows
      if (!n.negative) {
        out = static_cast<double>(n.magnitude);
      } else {
        // 2^63 is the largest magnitude a negative 64-bit integer holds, so -9223372036854775808
        // passes and -9223372036854775809 does not.
        if (n.magnitude > std::uint64_t{1} << 63) return false;
        // Negating while still unsigned avoids signed overflow at 2^63. "-0" becomes the integer 0
        // and so +0.0, while "-0.0" takes the from_chars path and keeps its sign.
        out = static_cast<double>(static_cast<std::int64_t>(0 - n.magnitude));
      }
      return true;
    }
    // from_chars ignores the locale and reports a value beyond the doubles, such as 1e400, as an
    // error, which gives up the reading.
    const auto r = std::from_chars(n.start, n.stop, out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == n.stop;
  }

 private:
  // One scanned number: its span in the text for from_chars, and its integer part already
  // evaluated for the whole-number path.
  struct Number {
    const char* start = nullptr;
    const char* stop = nullptr;
    bool negative = false;
    bool integral = true;
    int digits = 0;  // of the integer part, leading zero included
    // Without the sign, and meaningful only up to 19 digits, so users check `digits` first.
    std::uint64_t magnitude = 0;
  };

  // The JSON number grammar exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(Number& n) {
    space();
    n.start = p_;
    if (p_ != end_ && *p_ == '-') {
      n.negative = true;
      ++p_;
    }
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    // A leading zero stands alone: in "01" the 1 is left unread, and the caller's next take() of a
    // comma or bracket fails on it.
    if (*p_ == '0') {
      ++p_;
      n.digits = 1;
    } else {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
        // Accumulation stops at 19 digits so it cannot wrap; the count goes on, which is how
        // longer numbers are recognised.
        if (n.digits < 19) n.magnitude = n.magnitude * 10 + static_cast<std::uint64_t>(*p_ - '0');
        ++n.digits;
        ++p_;
      }
    }
    if (p_ != end_ && *p_ == '.') {
      // A point or an exponent makes the number non-integral whatever its value, so whole()
      // refuses 1.0 and 1e2.
      n.integral = false;
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      n.integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    n.stop = p_;
    return true;
  }
  // At least one digit is needed, which refuses "1." and "1e".
  bool digits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  // Checks no boundary after the word: "truex" matches here and fails at the next comma or
  // bracket.
  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Reads four hex digits, as in 00e9 giving 233, and moves the cursor only when all four are
  // valid.
  bool code_unit(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex(p_[i]);
      if (h < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  // After a backslash.
  bool escape(std::string& out) {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t cp = 0;
    if (!code_unit(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
    // A high surrogate counts only with an escaped low one right behind it.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries ten bits. For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong forms,
  // no surrogates, nothing above U+10FFFF), left in place in the text.
  bool utf8() {
    // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const auto tail = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
      return b(i) >= lo && b(i) <= hi;
    };
    const std::ptrdiff_t left = end_ - p_;
    const unsigned c = b(0);
    std::ptrdiff_t len = 0;
    // C0 and C1 are missing because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      if (left < 2 || !tail(1)) return false;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (left < 3) return false;
      // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
      // surrogate.
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = c == 0xED ? 0x9F : 0xBF;
      if (!tail(1, lo, hi) || !tail(2)) return false;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (left < 4) return false;
      // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
      // U+10FFFF.
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!tail(1, lo, hi) || !tail(2) || !tail(3)) return false;
    } else {
      return false;
    }
    p_ += len;
    return true;
  }

  // The next unread character; dereferenced only after a check against end_.
  const char* p_;
  const char* end_;
};

// An object whose keys are among `names`, each at most once, and all those in
// `required` (a bit per name) present. `value(i)` reads the value of name i.
template <std::size_t N, class F>
bool object(Text& t, const std::array<std::string_view, N>& names, std::uint32_t required, F&& value) {
  // One bit per name must fit in the 32-bit `seen`.
  static_assert(N <= 32);
  if (!t.take('{')) return false;
  std::uint32_t seen = 0;
  // An empty object is well formed; whether it is enough is left to the required mask at the end.
  if (!t.take('}')) {
    // Each comma leads back to a key, so a trailing comma fails.
    do {
      std::string_view key;
      if (!t.key(key) || !t.take(':')) return false;
      std::size_t i = 0;
      while (i < N && names[i] != key) ++i;
      if (i == N) return false;
      const std::uint32_t bit = std::uint32_t{1} << i;
      if (seen & bit) return false;
      seen |= bit;
      if (!value(i)) return false;
    } while (t.take(','));
    if (!t.take('}')) return false;
  }
  // With required 0b101, names 0 and 2 must have been seen, and name 1 may be absent.
  return (seen & required) == required;
}

// A list, each element read by `element()`.
template <class F>
bool list(Text& t, F&& element) {
  // The empty list is settled first, because the loop demands an element after the bracket and
  // after each comma.
  if (!t.take('[')) return false;
  if (t.take(']')) return true;
  do {
    if (!element()) return false;
  } while (t.take(','));
  return t.take(']');
}

bool u32(Text& t, std::uint32_t& out) {
  std::uint64_t v = 0;
  if (!t.whole(std::numeric_limits<std::uint32_t>::max(), v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// A key that may also be null, which reads as absent.
template <class T, class F>
bool nullable(Text& t, std::optional<T>& out, F&& read) {
  // Null leaves `out` as it was, which is the record's default, since a key cannot come twice.
  if (t.null()) return true;
  T v{};
  if (!read(v)) return false;
  out = v;
  return true;
}

// Exactly two numbers: a third meets take(']') and fails.
bool pair(Text& t, std::array<double, 2>& out) {
  return t.take('[') && t.real(out[0]) && t.take(',') && t.real(out[1]) && t.take(']');
}

template <class E, std::size_t N>
bool word_of(Text& t, const std::array<std::pair<std::string_view, E>, N>& words, E& out) {
  std::string_view w;
  if (!t.key(w)) return false;  // the words have no escapes either
  // The match is exact and case-sensitive.
  for (const auto& [name, value] : words) {
    if (name == w) {
      out = value;
      return true;
    }
  }
  return false;
}

bool tool_assign(Text& t, ToolAssign& out) {
  static constexpr std::array<std::string_view, 2> names = {"colour", "tool"};
  return object(t, names, 0b11, [&](std::size_t i) {
    return i == 0 ? t.text(out.colour) : u32(t, out.tool);
  });
}

bool plot_settings(Text& t, PlotSettings& out) {
  static constexpr std::array<std::string_view, 17> names = {
      "copies",     "multi_cut",  "sort",        "start_point", "mirror",         "axis_swap",
      "cut_by_colour", "weed_border", "tool_map", "move_offset_in", "advance_in", "cross_cut",
      "condition",  "overcut_in", "stop_at_end", "arcs",        "segment_in"};
  static constexpr std::array<std::pair<std::string_view, PlotSort>, 5> sorts = {{
      {"nearest", PlotSort::nearest},
      {"database", PlotSort::database},
      {"horizontal", PlotSort::horizontal},
      {"vertical", PlotSort::vertical},
      {"serpentine", PlotSort::serpentine},
  }};
  static constexpr std::array<std::pair<std::string_view, PlotStartPoint>, 5> starts = {{
      {"current", PlotStartPoint::current},
      {"bottom", PlotStartPoint::bottom},
      {"top", PlotStartPoint::top},
      {"left", PlotStartPoint::left},
      {"right", PlotStartPoint::right},
  }};
  // Starts from the defaults, so keys absent from the text keep them.
  out = PlotSettings{};
  out.copies = 0;
  out.multi_cut = 0;
  auto real = [&](double& v) { return t.real(v); };
  // The mask requires the first seven names, copies to cut_by_colour; the ten after them may be
  // missing.
  return object(t, names, 0b111'1111, [&](std::size_t i) {
    switch (i) {
      case 0: return u32(t, out.copies);
      case 1: return u32(t, out.multi_cut);
      case 2: return word_of(t, sorts, out.sort);
      case 3: return word_of(t, starts, out.start_point);
      case 4: return t.boolean(out.mirror);
      case 5: return t.boolean(out.axis_swap);
      case 6: return t.boolean(out.cut_by_colour);
      case 7: return nullable(t, out.weed_border, real);
      case 8:
        // Assignments are appended in the order of the text, with no check for a repeated colour.
        return list(t, [&] {
          ToolAssign a;
          if (!tool_assign(t, a)) return false;
          out.tool_map.push_back(std::move(a));
          return true;
        });
      case 9: return pair(t, out.move_offset_in);
      case 10: return nullable(t, out.advance_in, real);
      case 11: return t.boolean(out.cross_cut);
      case 12: return nullable(t, out.condition, [&](std::uint32_t& v) { return u32(t, v); });
      case 13: return t.real(out.overcut_in);
      case 14: return t.boolean(out.stop_at_end);
      case 15: return nullable(t, out.arcs, [&](bool& v) { return t.boolean(v); });
      default: return nullable(t, out.segment_in, real);
    }
  });
}

bool blank(Text& t, Blank& out) {
  static constexpr std::array<std::string_view, 3> names = {"width_in", "height_in", "at_y_in"};
  return object(t, names, 0b111, [&](std::size_t i) {
    return t.real(i == 0 ? out.width_in : i == 1 ? out.height_in : out.at_y_in);
  });
}

bool extents(Text& t, Extents& out) {
  static constexpr std::array<std::string_view, 2> names = {"width_in", "height_in"};
  return object(t, names, 0b11, [&](std::size_t i) { return t.real(i == 0 ? out.width_in : out.height_in); });
}

bool contour(Text& t, Contour& out) {
  static constexpr std::array<std::string_view, 5> names = {"id", "part", "colour", "closed", "points"};
  // Bit 1 is clear, so "part" alone may be missing.
  return object(t, names, 0b11101, [&](std::size_t i) {
    switch (i) {
      case 0: return t.text(out.id);
      case 1: return t.text(out.part);
      case 2: return t.text(out.colour);
      case 3: return t.boolean(out.closed);
      default:
        return list(t, [&] {
          JobPoint p;
          if (!pair(t, p)) return false;
          out.points.push_back(p);
          return true;
        });
    }
  });
}

bool plot_job(Text& t, PlotJob& out) {
  static constexpr std::array<std::string_view, 8> names = {"driver_id", "driver_revision", "settings",     "blank",
                                                            "contours",  "witness",         "tolerance_in", "calibration"};
  out = PlotJob{};
  // The tolerance and calibration keys are the two outside the required mask, so these values
  // stand when the text omits them.
  out.tolerance_in = 0.001;
  out.calibration = false;
  return object(t, names, 0b11'1111, [&](std::size_t i) {
    switch (i) {
      case 0: return t.text(out.driver_id);
      case 1: return u32(t, out.driver_revision);
      case 2: return plot_settings(t, out.settings);
      case 3: return blank(t, out.blank);
      case 4:
        return list(t, [&] {
          // Appended first and filled in place, so its points need no move. The reference stays
          // valid because reading a contour does not grow this list.
          out.contours.emplace_back();
          return contour(t, out.contours.back());
        });
      case 5: return extents(t, out.witness);
      case 6: return t.real(out.tolerance_in);
      default: return t.boolean(out.calibration);
    }
  });
}

bool calibration_record(Text& t, CalibrationRecord& out) {
  static constexpr std::array<std::string_view, 9> names = {
      "schema",           "driver_id",          "driver_revision", "measured_on", "measured_feed_in",
      "measured_across_in", "notch_feed_end", "notch_across_far", "note"};
  out = CalibrationRecord{};
  // Bits 3 and 8 are clear: measured_on and note may be missing, the other seven may not.
  return object(t, names, 0b0'1111'0111, [&](std::size_t i) {
    switch (i) {
      case 0: return u32(t, out.schema);
      case 1: return t.text(out.driver_id);
      case 2: return u32(t, out.driver_revision);
      case 3: return t.text(out.measured_on);
      case 4: return t.real(out.measured_feed_in);
      case 5: return t.real(out.measured_across_in);
      case 6: return t.boolean(out.notch_feed_end);
      case 7: return t.boolean(out.notch_across_far);
      default: return t.text(out.note);
    }
  });
}

template <class T, class F>
std::optional<T> read_whole(std::string_view text, F&& read) {
  Text t(text);
  // May start with unset plain members; the record functions passed in assign a fresh record
  // before reading.
  T out;
  // Anything but blanks after the record voids the whole reading, even if the record itself was
  // complete.
  if (!read(t, out) || !t.at_end()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<PlotJob> read_plot_job_direct(std::string_view text) {
  return read_whole<PlotJob>(text, plot_job);
}

std::optional<CalibrationRecord> read_calibration_record_direct(std::string_view text) {
  return read_whole<CalibrationRecord>(text, calibration_record);
}

}  // namespace zeft::plotter::json
