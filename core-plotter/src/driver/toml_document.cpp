/*
 * Parses TOML text into a tree of Value nodes and renders an error with the source line it points
 * at. parse() first checks that the text is UTF-8, then one Parser walks it with a single cursor:
 * headers choose the current table and key/value pairs are added to it. Flags on each table record
 * how it came about, and they decide whether a later line may extend it or is a duplicate. A
 * syntax error is thrown as ParseError from any depth and becomes an ordinary return value in
 * parse().
 */
#include "driver/toml_document.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <utility>

#include "text/utf8_lossy.hpp"

namespace zeft::plotter::toml {

// The index is trusted only while it has as many keys as there are entries, which add() maintains.
// Otherwise the lookup falls back to a linear search.
const Entry* Value::indexed(std::string_view key) const {
  if (index_.size() == entries.size()) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries[it->second];
  }
  // Entries put in place without `add`: look through them all.
  for (const Entry& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

const Value* Value::find(std::string_view key) const {
  const Entry* e = indexed(key);
  return e == nullptr ? nullptr : &e->value;
}

// The const lookup yields a pointer into `entries`; its distance from the start gives the position
// for mutable access. The pointer holds only until the table gets another entry, since growing can
// move them all.
Value* Value::find(std::string_view key) {
  const Entry* e = indexed(key);
  return e == nullptr ? nullptr : &entries[static_cast<std::size_t>(e - entries.data())].value;
}

Value& Value::add(Entry entry) {
  // Runs before the push, while entry.key is still intact and entries.size() is the position the
  // entry will take. No duplicate check happens here; the parser calls find() first.
  if (index_.size() == entries.size()) index_.emplace(entry.key, entries.size());
  entries.push_back(std::move(entry));
  return entries.back().value;
}

std::string_view kind_word(Kind kind) {
  switch (kind) {
    case Kind::string: return "string";
    case Kind::integer: return "integer";
    case Kind::floating: return "float";
    case Kind::boolean: return "boolean";
    case Kind::datetime: return "datetime";
    case Kind::array: return "array";
    case Kind::table: return "table";
  }
  return "";
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts characters by skipping continuation bytes: `é`, stored as C3 A9, counts once. Relies on
// well-formed input.
std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    if (!is_continuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

// Offset of the first byte that is not well-formed UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is reported at its lead byte, before the loop
    // below could read past the end.
    if (i + len > s.size()) return i;
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if (!is_continuation(cc)) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF. C0 AF, for example, decodes to
    // 0x2F, which fits in one byte and so is not allowed in two.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-';
}

// One part of a dotted key: the name after unescaping, and a span that still includes any quotes.
struct KeyPart {
  std::string name;
  Span span;
};

// A recursive descent parser whose only changing state is the cursor p_. A reading method starts
// at the cursor and leaves it just past what it consumed; on bad input it throws, so callers need
// no error checks.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Value run() {
    Value root;
    root.kind = Kind::table;
    // The root has no position, so a missing required field at the top level is reported by
    // message alone rather than with a source line.
    root.has_span = false;
    root.span = Span{0, 0};
    // Points into the tree itself. This stays valid because key/value pairs only add entries at or
    // below the current table, and each header looks its table up again from the root.
    Value* current = &root;
    std::vector<std::string> current_path;

    while (p_ < s_.size()) {
      skip_ws();
      if (p_ >= s_.size()) break;
      char c = s_[p_];
      if (c == '#') {
        skip_comment();
        continue;
      }
      if (c == '\n' || c == '\r') {
        expect_newline();
        continue;
      }
      if (c == '[') {
        current = header(root, current_path);
      } else {
        // The path's length is the depth of the current table, so nesting from headers and from
        // keys counts towards one limit.
        keyval(*current, current_path, current_path.size(), false);
      }
      // Allows one item per line: `a = 1 b = 2` is refused at `b`.
      end_of_line();
    }
    return root;
  }

 private:
  [[noreturn]] void fail(std::string message, std::size_t at) {
    // Widens the span over the continuation bytes that follow, so it covers a whole character. At
    // the end of the text the span is empty.
    std::size_t end = at < s_.size() ? at + 1 : at;
    while (end < s_.size() && is_continuation(static_cast<unsigned char>(s_[end]))) ++end;
    throw ParseError{std::move(message), Span{at, end}};
  }
  [[noreturn]] void fail_span(std::string message, Span span) {
    throw ParseError{std::move(message), span};
  }

  bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }
  // Can be asked at the very end too: substr gives an empty view when p_ equals the length, and
  // throws only beyond it.
  bool starts(std::string_view t) const { return s_.substr(p_, t.size()) == t; }

  void skip_ws() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }

  void skip_comment() {
    // at '#': runs to the end of the line; control characters are not allowed.
    ++p_;
    while (p_ < s_.size() && s_[p_] != '\n') {
      auto c = static_cast<unsigned char>(s_[p_]);
      // A carriage return ends the comment only as part of a CRLF; a lone one is refused below as
      // a control character.
      if (c == '\r' && p_ + 1 < s_.size() && s_[p_ + 1] == '\n') break;
      if ((c < 0x20 && c != '\t') || c == 0x7f) fail("invalid comment character", p_);
      ++p_;
    }
  }

  void expect_newline() {
    // Accepts LF or CRLF; a lone carriage return is an error.
    if (at('\n')) {
      ++p_;
    } else if (starts("\r\n")) {
      p_ += 2;
    } else {
      fail("expected newline", p_);
    }
  }

  // After a key/value pair or a header: blanks, an optional comment, then a
  // line break or the end of the text.
  void end_of_line() {
    skip_ws();
    if (at('#')) skip_comment();
    if (p_ >= s_.size()) return;
    if (at('\n') || at('\r')) {
      expect_newline();
      return;
    }
    fail("expected newline, `#`", p_);
  }

  // Blanks, line breaks and comments inside an array.
  void skip_ws_comments_newlines() {
    for (;;) {
      skip_ws();
      if (at('#')) {
        skip_comment();
      } else if (at('\n') || at('\r')) {
        expect_newline();
      } else {
        return;
      }
    }
  }

  // Reads a dotted key such as `a . "b c"` into the parts `a` and `b c`. Blanks after the last
  // part are consumed, so the caller can test at once for `=` or `]`.
  std::vector<KeyPart> key() {
    std::vector<KeyPart> parts;
    for (;;) {
      skip_ws();
      std::size_t start = p_;
      KeyPart part;
      if (at('"')) {
        // Without this test, `"""` would be read as an empty quoted key followed by a stray quote.
        if (starts("\"\"\"")) fail("invalid key", p_);
        part.name = basic_string();
      } else if (at('\'')) {
        if (starts("'''")) fail("invalid key", p_);
        part.name = literal_string();
      } else {
        while (p_ < s_.size() && is_bare_key_char(s_[p_])) ++p_;
        // A bare key needs at least one character, whereas a quoted key may be empty.
        if (p_ == start) fail("invalid key", p_);
        part.name = std::string(s_.substr(start, p_ - start));
      }
      part.span = Span{start, p_};
      parts.push_back(std::move(part));
      skip_ws();
      if (!at('.')) break;
      ++p_;
    }
    return parts;
  }

  static std::string join(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& k : path) {
      if (!out.empty()) out += '.';
      out += k;
    }
    return out;
  }

  // Names the table that already holds the key and points at the repeated part of the key, not at
  // the whole line.
  [[noreturn]] void duplicate(const std::vector<std::string>& table_path, const KeyPart& part) {
    if (table_path.empty()) {
      fail_span(fmt::format("duplicate key `{}` in document root", part.name), part.span);
    }
    fail_span(fmt::format("duplicate key `{}` in table `{}`", part.name, join(table_path)),
              part.span);
  }

  static Value new_table(Span span) {
    Value t;
    t.kind = Kind::table;
    t.span = span;
    return t;
  }

  void check_depth(std::size_t depth, std::size_t at_pos) {
    // Bounds the recursion through value(), array() and inline_table(), so deeply nested brackets
    // end in an error instead of exhausting the stack. A depth of exactly max_nesting is still
    // accepted.
    if (depth > max_nesting) {
      fail(fmt::format("nesting deeper than {} levels is not accepted", max_nesting), at_pos);
    }
  }

  // A key/value pair into `table`; `path` names the table for messages.
  void keyval(Value& table, std::vector<std::string> path, std::size_t depth, bool in_inline) {
    // Kept so that a depth error points at the start of the key, not at its end.
    std::size_t key_start = p_;
    std::vector<KeyPart> parts = key();
    check_depth(depth + parts.size(), key_start);
    skip_ws();
    if (!at('=')) fail("expected `.`, `=`", p_);
    ++p_;
    skip_ws();
    Value* t = &table;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      // A dotted key may pass only through tables that dotted keys created. After `a.b = 1`, `a.c
      // = 2` extends `a`; after `a = {}` the same line is a duplicate.
      Value* child = t->find(parts[i].name);
      if (child == nullptr) {
        Value nt = new_table(parts[i].span);
        nt.dotted_defined = true;
        child = &t->add(Entry{parts[i].name, parts[i].span, std::move(nt)});
      } else if (child->kind != Kind::table || !child->dotted_defined ||
                 (child->is_inline && !in_inline)) {
        duplicate(path, parts[i]);
      }
      // `path` is this call's own copy, so extending it leaves the caller's path as it was.
      path.push_back(parts[i].name);
      t = child;
    }
    const KeyPart& last = parts.back();
    // Checked before the value is read, so a repeated key is reported even when its value is
    // malformed.
    if (t->find(last.name) != nullptr) duplicate(path, last);
    path.push_back(last.name);
    // `t` stays valid across this call, because value() builds its result apart from the tree.
    Value v = value(depth + parts.size(), path);
    t->add(Entry{last.name, last.span, std::move(v)});
  }

  Value* header(Value& root, std::vector<std::string>& current_path) {
    std::size_t start = p_;
    bool aot = starts("[[");
    p_ += aot ? 2 : 1;
    std::vector<KeyPart> parts = key();
    check_depth(parts.size(), start);
    skip_ws();
    if (aot) {
      if (!starts("]]")) fail("expected `]]`", p_);
      p_ += 2;
    } else {
      if (!at(']')) fail("expected `.`, `]`", p_);
      ++p_;
    }
    Span header_span{start, p_};

    // Each header is resolved from the root, not from the previous table, which lets `[a.b]`
    // follow any other section.
    Value* t = &root;
    std::vector<std::string> path;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      Value* child = t->find(parts[i].name);
      if (child == nullptr) {
        // A table that is only passed through gets neither flag, which leaves it open to one later
        // header of its own.
        child = &t->add(Entry{parts[i].name, parts[i].span, new_table(parts[i].span)});
      } else if (child->kind == Kind::table && !child->is_inline) {
        // descend
      } else if (child->kind == Kind::array && child->array_of_tables && !child->is_inline &&
                 !child->items.empty()) {
        // A path through an array of tables means its newest element: after two `[[a]]` headers,
        // `[a.b]` adds `b` to the second.
        child = &child->items.back();
      } else {
        duplicate(path, parts[i]);
      }
      path.push_back(parts[i].name);
      t = child;
    }
    const KeyPart& last = parts.back();
    Value* existing = t->find(last.name);
    Value* result = nullptr;
    if (aot) {
      // The first `[[a]]` creates the array with one table, and each later one appends another. An
      // array written as `a = []` lacks the array_of_tables flag and cannot be extended this way.
      if (existing == nullptr) {
        Value arr;
        arr.kind = Kind::array;
        arr.span = header_span;
        arr.array_of_tables = true;
        arr.items.push_back(new_table(header_span));
        result = &t->add(Entry{last.name, last.span, std::move(arr)}).items.back();
      } else if (existing->kind == Kind::array && existing->array_of_tables &&
                 !existing->is_inline) {
        existing->items.push_back(new_table(header_span));
        result = &existing->items.back();
      } else {
        duplicate(path, last);
      }
    } else {
      if (existing == nullptr) {
        Value nt = new_table(header_span);
        nt.header_defined = true;
        result = &t->add(Entry{last.name, last.span, std::move(nt)});
      } else if (existing->kind == Kind::table && !existing->is_inline &&
                 !existing->header_defined && !existing->dotted_defined) {
        // `[a.b]` followed by `[a]` lands here: `a` existed only as a passage, so it is defined
        // now and takes this header's position. A second `[a]` finds the flag set and is refused.
        existing->header_defined = true;
        existing->span = header_span;
        result = existing;
      } else {
        duplicate(path, last);
      }
    }
    path.push_back(last.name);
    current_path = std::move(path);
    return result;
  }

  // `path` names the key the value belongs to (for an inline table's messages).
  Value value(std::size_t depth, const std::vector<std::string>& path) {
    // Array elements arrive here without passing through keyval, so the depth is tested again.
    check_depth(depth, p_);
    if (p_ >= s_.size()) fail("expected a value", p_);
    std::size_t start = p_;
    char c = s_[p_];
    Value v;
    if (c == '"') {
      v.kind = Kind::string;
      v.text = starts("\"\"\"") ? multiline_basic_string() : basic_string();
    } else if (c == '\'') {
      v.kind = Kind::string;
      v.text = starts("'''") ? multiline_literal_string() : literal_string();
    } else if (starts("true") && !continues_bare(4)) {
      v.kind = Kind::boolean;
      v.boolean = true;
      p_ += 4;
    } else if (starts("false") && !continues_bare(5)) {
      v.kind = Kind::boolean;
      v.boolean = false;
      p_ += 5;
    } else if (c == '[') {
      v = array(depth, path);
    } else if (c == '{') {
      v = inline_table(depth, path);
    } else if (looks_like_datetime()) {
      // Must come before the number branch: number() would read only the 12 of `12:30:00` and
      // leave the colon behind.
      v.kind = Kind::datetime;
      v.text = datetime();
    } else if (is_digit(c) || c == '+' || c == '-' || c == 'i' || c == 'n') {
      v = number();
    } else {
      fail("invalid string\nexpected `\"`, `'`", p_);
    }
    // Set last, when the end is known; this replaces the provisional span of an inline table.
    v.span = Span{start, p_};
    return v;
  }

  // Tells whether a word goes on after n characters, so that `trueish` is not taken for `true`.
  bool continues_bare(std::size_t n) const {
    return p_ + n < s_.size() && is_bare_key_char(s_[p_ + n]);
  }

  bool digits_at(std::size_t pos, std::size_t n) const {
    // The bounds test comes first, so callers may probe past the end of the text and simply get
    // false.
    if (pos + n > s_.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!is_digit(s_[pos + i])) return false;
    }
    return true;
  }

  bool looks_like_datetime() const {
    // Looks only at the first few characters: four digits and `-`, or two digits and `:`. The rest
    // is checked in datetime(), which fails instead of falling back to a number.
    return (digits_at(p_, 4) && p_ + 4 < s_.size() && s_[p_ + 4] == '-') ||
           (digits_at(p_, 2) && p_ + 2 < s_.size() && s_[p_ + 2] == ':');
  }

  // Both characters must already be known to be digits.
  int two(std::size_t pos) const { return (s_[pos] - '0') * 10 + (s_[pos + 1] - '0'); }

  void time_part() {
    std::size_t t = p_;
    if (!digits_at(t, 2) || t + 2 >= s_.size() || s_[t + 2] != ':' || !digits_at(t + 3, 2) ||
        t + 5 >= s_.size() || s_[t + 5] != ':' || !digits_at(t + 6, 2)) {
      fail("invalid time", p_);
    }
    // Seconds may be 60 to allow for a leap second.
    if (two(t) > 23 || two(t + 3) > 59 || two(t + 6) > 60) fail("invalid time", p_);
    p_ += 8;
    if (at('.')) {
      ++p_;
      std::size_t d = p_;
      while (p_ < s_.size() && is_digit(s_[p_])) ++p_;
      if (p_ == d) fail("invalid time fraction", p_);
    }
  }

  std::string datetime() {
    std::size_t start = p_;
    // looks_like_datetime() has already matched here, so with four digits in place there is a
    // character at p_ + 4 to read.
    if (digits_at(p_, 4) && s_[p_ + 4] == '-') {
      if (!digits_at(p_ + 5, 2) || p_ + 7 >= s_.size() || s_[p_ + 7] != '-' ||
          !digits_at(p_ + 8, 2)) {
        fail("invalid date", p_);
      }
      int month = two(p_ + 5);
      int day = two(p_ + 8);
      if (month < 1 || month > 12 || day < 1 || day > 31) fail("invalid date", p_);
      p_ += 10;
      bool has_time = false;
      if (at('T') || at('t')) {
        ++p_;
        has_time = true;
      } else if (at(' ') && digits_at(p_ + 1, 2) && p_ + 3 < s_.size() && s_[p_ + 3] == ':') {
        // A blank counts as the separator only when two digits and a colon follow; otherwise it
        // ends the value, as before a comment.
        ++p_;
        has_time = true;
      }
      if (has_time) {
        time_part();
        if (at('Z') || at('z')) {
          ++p_;
        } else if (at('+') || at('-')) {
          if (!digits_at(p_ + 1, 2) || p_ + 3 >= s_.size() || s_[p_ + 3] != ':' ||
              !digits_at(p_ + 4, 2)) {
            fail("invalid offset", p_);
          }
          p_ += 6;
        }
      }
    } else {
      time_part();
    }
    if (p_ < s_.size() && is_bare_key_char(s_[p_])) fail("invalid date-time", p_);
    // The text is kept as written, with no conversion to a common form.
    return std::string(s_.substr(start, p_ - start));
  }

  // Digits with single underscores between them; returns them without the
  // underscores.
  std::string digit_run(bool (*ok)(char)) {
    std::string out;
    std::size_t start = p_;
    bool last_digit = false;
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (ok(c)) {
        out += c;
        last_digit = true;
      } else if (c == '_') {
        // An underscore needs a digit on both sides: `1_000` gives `1000`, while `_1`, `1__0` and
        // `1_` fail.
        if (!last_digit || p_ + 1 >= s_.size() || !ok(s_[p_ + 1])) fail("invalid number", p_);
        last_digit = false;
      } else {
        break;
      }
      ++p_;
    }
    if (out.empty()) fail("invalid number", start);
    return out;
  }

  Value number() {
    Value v;
    std::size_t start = p_;
    char sign = 0;
    if (at('+') || at('-')) sign = s_[p_++];
    if (starts("inf") || starts("nan")) {
      bool inf = s_[p_] == 'i';
      p_ += 3;
      if (p_ < s_.size() && is_bare_key_char(s_[p_])) fail("invalid number", start);
      v.kind = Kind::floating;
      v.floating = inf ? std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::quiet_NaN();
      if (sign == '-') v.floating = -v.floating;
      return v;
    }
    // Prefixes are recognised only without a sign. `-0x1F` goes on as a decimal, reads `0` and is
    // refused at the `x`.
    if (!sign && starts("0x")) return radix_int(16, start);
    if (!sign && starts("0o")) return radix_int(8, start);
    if (!sign && starts("0b")) return radix_int(2, start);
    if (!(p_ < s_.size() && is_digit(s_[p_]))) fail("invalid number", start);
    std::size_t int_start = p_;
    std::string int_digits = digit_run(+[](char c) { return is_digit(c); });
    // `0` alone is fine but `07` is not. The exponent has no such rule, so `1e07` is accepted.
    if (int_digits.size() > 1 && int_digits[0] == '0') fail("invalid number: leading zero", int_start);
    std::string text;
    // The sign goes in before conversion, because the lowest 64-bit value, -9223372036854775808,
    // has no positive counterpart that could be negated afterwards.
    if (sign) text += sign;
    text += int_digits;
    bool is_float = false;
    if (at('.')) {
      ++p_;
      is_float = true;
      text += '.';
      text += digit_run(+[](char c) { return is_digit(c); });
    }
    if (at('e') || at('E')) {
      ++p_;
      is_float = true;
      text += 'e';
      if (at('+') || at('-')) text += s_[p_++];
      text += digit_run(+[](char c) { return is_digit(c); });
    }
    // Catches leftovers stuck to the number, such as `12abc` or the second point in `1.2.3`.
    if (p_ < s_.size() && (is_bare_key_char(s_[p_]) || s_[p_] == '.')) fail("invalid number", p_);
    if (is_float) {
      v.kind = Kind::floating;
      v.floating = std::strtod(text.c_str(), nullptr);
      return v;
    }
    v.kind = Kind::integer;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE) fail_span("number too large to fit in target type", Span{start, p_});
    v.integer = n;
    return v;
  }

  Value radix_int(int base, std::size_t start) {
    p_ += 2;
    bool (*ok)(char) = base == 16   ? +[](char c) {
      return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
                       : base == 8 ? +[](char c) { return c >= '0' && c <= '7'; }
                                   : +[](char c) { return c == '0' || c == '1'; };
    std::string digits = digit_run(ok);
    if (p_ < s_.size() && is_bare_key_char(s_[p_])) fail("invalid number", p_);
    errno = 0;
    unsigned long long n = std::strtoull(digits.c_str(), nullptr, base);
    // strtoull accepts the full unsigned range, so the signed maximum is tested as well.
    // 0xFFFFFFFFFFFFFFFF is refused instead of turning into -1.
    if (errno == ERANGE || n > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
      fail_span("number too large to fit in target type", Span{start, p_});
    }
    Value v;
    v.kind = Kind::integer;
    v.integer = static_cast<std::int64_t>(n);
    return v;
  }

  std::uint32_t hex_escape(std::size_t n, std::size_t esc_at) {
    if (p_ + n > s_.size()) fail("invalid unicode escape", esc_at);
    std::uint32_t cp = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char c = s_[p_ + i];
      // Each digit adds four bits, so the eight digits of `\U` exactly fill the 32-bit value.
      cp <<= 4;
      if (is_digit(c)) {
        cp |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        cp |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        cp |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        fail("invalid unicode escape", esc_at);
      }
    }
    // Surrogates are refused even in pairs, so a character above 0xFFFF has to be written with
    // `\U`.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("invalid unicode scalar value", esc_at);
    p_ += n;
    return cp;
  }

  void escape(std::string& out) {
    std::size_t esc_at = p_;
    ++p_;  // backslash
    if (p_ >= s_.size()) fail("invalid escape sequence", esc_at);
    // Steps past the letter before the switch, because hex_escape expects the cursor on its first
    // digit.
    char c = s_[p_++];
    switch (c) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'u': append_utf8(out, hex_escape(4, esc_at)); break;
      case 'U': append_utf8(out, hex_escape(8, esc_at)); break;
      default: fail("invalid escape sequence", esc_at);
    }
  }

  void check_string_char(unsigned char c) {
    // Tab is the one control character allowed. Callers deal with line breaks themselves, and
    // bytes from 0x80 up pass because parse() has already validated the encoding.
    if ((c < 0x20 && c != '\t') || c == 0x7f) fail("invalid string character", p_);
  }

  std::string basic_string() {
    std::size_t start = p_;
    ++p_;
    std::string out;
    for (;;) {
      // A single-line string may not cross a line break; the error covers everything from the
      // opening quote to the break.
      if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r') {
        fail_span("invalid basic string", Span{start, p_});
      }
      char c = s_[p_];
      if (c == '"') {
        ++p_;
        return out;
      }
      if (c == '\\') {
        escape(out);
        continue;
      }
      check_string_char(static_cast<unsigned char>(c));
      out += c;
      ++p_;
    }
  }

  // Like basic_string but without escapes: a backslash is kept as an ordinary character.
  std::string literal_string() {
    std::size_t start = p_;
    ++p_;
    std::string out;
    for (;;) {
      if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r') {
        fail_span("invalid literal string", Span{start, p_});
      }
      char c = s_[p_];
      if (c == '\'') {
        ++p_;
        return out;
      }
      check_string_char(static_cast<unsigned char>(c));
      out += c;
      ++p_;
    }
  }

  // A line break directly after the opening quotes is not part of the string; a second one is
  // kept.
  void skip_first_newline() {
    if (at('\n')) {
      ++p_;
    } else if (starts("\r\n")) {
      p_ += 2;
    }
  }

  std::string multiline_basic_string() {
    std::size_t start = p_;
    p_ += 3;
    skip_first_newline();
    std::string out;
    for (;;) {
      if (p_ >= s_.size()) fail_span("invalid multiline basic string", Span{start, p_});
      if (starts("\"\"\"")) {
        // Up to two further quotes belong to the content.
        std::size_t q = 3;
        while (q < 5 && p_ + q < s_.size() && s_[p_ + q] == '"') ++q;
        // With five quotes in a row q is 5: two go into the text and three close the string. A
        // sixth stays unread.
        out.append(q - 3, '"');
        p_ += q;
        return out;
      }
      char c = s_[p_];
      if (c == '\\') {
        // A backslash at the end of a line trims the line break and the
        // blanks that follow.
        std::size_t q = p_ + 1;
        while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\t')) ++q;
        if (q < s_.size() && (s_[q] == '\n' || (s_[q] == '\r' && q + 1 < s_.size() && s_[q + 1] == '\n'))) {
          // Jumps to the line break, then drops all blanks and breaks up to the next other
          // character, including empty lines.
          p_ = q;
          while (p_ < s_.size() &&
                 (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || starts("\r\n"))) {
            p_ += starts("\r\n") ? 2 : 1;
          }
          continue;
        }
        // A backslash followed by blanks and then more text also arrives here, and is refused as
        // an unknown escape.
        escape(out);
        continue;
      }
      if (c == '\n') {
        out += '\n';
        ++p_;
        continue;
      }
      // CRLF is kept as two bytes, not reduced to LF. A lone carriage return falls through to
      // check_string_char and fails.
      if (starts("\r\n")) {
        out += "\r\n";
        p_ += 2;
        continue;
      }
      check_string_char(static_cast<unsigned char>(c));
      out += c;
      ++p_;
    }
  }

  // Follows the same newline and closing-quote rules as the basic form, but has no escapes, so a
  // backslash cannot join lines.
  std::string multiline_literal_string() {
    std::size_t start = p_;
    p_ += 3;
    skip_first_newline();
    std::string out;
    for (;;) {
      if (p_ >= s_.size()) fail_span("invalid multiline literal string", Span{start, p_});
      if (starts("'''")) {
        std::size_t q = 3;
        while (q < 5 && p_ + q < s_.size() && s_[p_ + q] == '\'') ++q;
        out.append(q - 3, '\'');
        p_ += q;
        return out;
      }
      char c = s_[p_];
      if (c == '\n') {
        out += '\n';
        ++p_;
        continue;
      }
      if (starts("\r\n")) {
        out += "\r\n";
        p_ += 2;
        continue;
      }
      check_string_char(static_cast<unsigned char>(c));
      out += c;
      ++p_;
    }
  }

  Value array(std::size_t depth, const std::vector<std::string>& path) {
    Value v;
    v.kind = Kind::array;
    // Marks the array as complete, so a later `[[name]]` header cannot append to it.
    v.is_inline = true;
    ++p_;  // [
    for (;;) {
      skip_ws_comments_newlines();
      // Testing for the bracket at the top of the loop admits both an empty array and a trailing
      // comma, as in `[1, 2,]`.
      if (at(']')) {
        ++p_;
        return v;
      }
      v.items.push_back(value(depth + 1, path));
      skip_ws_comments_newlines();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (at(']')) {
        ++p_;
        return v;
      }
      fail("invalid array\nexpected `]`", p_);
    }
  }

  static void close_inline(Value& v) {
    v.is_inline = true;
    // Dotted keys inside the braces make nested tables that are still unmarked, so they are closed
    // along with the outer one. Arrays need no visit, as array() marks them itself.
    for (Entry& e : v.entries) {
      if (e.value.kind == Kind::table) close_inline(e.value);
    }
  }

  Value inline_table(std::size_t depth, const std::vector<std::string>& path) {
    Value v = new_table(Span{p_, p_});
    ++p_;  // {
    skip_ws();
    if (at('}')) {
      ++p_;
      // An empty table is closed too; otherwise a later `[a]` could define `a` again after `a =
      // {}`.
      close_inline(v);
      return v;
    }
    for (;;) {
      skip_ws();
      // Only blanks are skipped around a pair, so a line break between pairs is an error. A
      // trailing comma fails as well, because key() then meets `}`.
      keyval(v, path, depth + 1, true);
      skip_ws();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (at('}')) {
        ++p_;
        close_inline(v);
        return v;
      }
      fail("invalid inline table\nexpected `}`", p_);
    }
  }

  // Borrowed, so the text must outlive the parser. Names and strings are copied out, and the tree
  // does not refer back to it.
  std::string_view s_;
  std::size_t p_ = 0;
};

}  // namespace

std::expected<Value, ParseError> parse(std::string_view text) {
  // Comes first because the parser copies bytes from 0x80 up unexamined and finds character ends
  // by continuation bytes alone.
  std::size_t bad = first_invalid_utf8(text);
  if (bad != std::string_view::npos) {
    return std::unexpected(ParseError{"invalid UTF-8", Span{bad, bad + 1}});
  }
  try {
    return Parser(text).run();
  } catch (ParseError& e) {
    return std::unexpected(std::move(e));
  }
}

std::string render_positioned(std::string_view text, Span span, std::string_view message) {
  // Clamps the offset, so a span beyond the text points at its end.
  std::size_t begin = std::min(span.begin, text.size());
  std::size_t line_start = text.rfind('\n', begin == 0 ? std::string_view::npos : begin - 1);
  line_start = (begin == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
  if (begin > 0 && text[begin - 1] == '\n') line_start = begin;
  std::size_t line_no = 1;
  // Counts the line breaks before the line shown, which makes the first line number 1.
  for (std::size_t i = 0; i < line_start; ++i) {
    if (text[i] == '\n') ++line_no;
  }
  std::size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::size_t shown_end = line_end;
  if (shown_end > line_start && text[shown_end - 1] == '\r') --shown_end;
  // The line is shown as text: a byte that is not UTF-8 (the refusal of
  // such a file points at one) reads as U+FFFD and counts as one column.
  const std::string line = utf8_lossy(text.substr(line_start, shown_end - line_start));
  std::size_t column = count_chars(utf8_lossy(text.substr(line_start, begin - line_start))) + 1;
  // Cuts the marked range to the line shown, so a value spanning several lines is underlined on
  // its first line only.
  std::size_t span_end = std::min(std::max(span.end, begin), shown_end);
  std::size_t carets = span_end > begin ? count_chars(utf8_lossy(text.substr(begin, span_end - begin))) : 0;
  // An empty span, such as one at the end of the text, still gets one caret.
  if (carets == 0) carets = 1;

  std::string digits = fmt::format("{}", line_no);
  // One blank wider than the line number, so the bars line up in all three rows.
  std::string pad(digits.size() + 1, ' ');
  std::string out = fmt::format("TOML parse error at line {}, column {}\n", line_no, column);
  out += pad + "|\n";
  out += digits + " | " + line + "\n";
  // The text row has one blank after its bar, so `column` blanks put the caret underneath. For `a
  // = 07` the column is 5: that blank plus the four characters before the `0`.
  out += pad + "|" + std::string(column, ' ') + std::string(carets, '^') + "\n";
  out += message;
  out += "\n";
  return out;
}

}  // namespace zeft::plotter::toml
