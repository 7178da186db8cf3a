#pragma once
// A TOML reader made for driver and calibration files: it keeps, for every key,
// value and table, its byte range in the file text, keeps the keys of a table in
// the order of their first appearance, refuses a key defined twice with the key
// and the table's dotted path, and caps nesting so that a hostile file cannot
// exhaust the stack.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zeft::plotter::toml {

// Byte range [begin, end) in the file text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const Span&) const = default;
};

enum class Kind : std::uint8_t { string, integer, floating, boolean, datetime, array, table };

struct Entry;

struct Value {
  Kind kind = Kind::table;
  Span span;
  bool has_span = true;   // false only for the root table
  std::string text;       // string value, or a date-time as written
  std::int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  std::vector<Value> items;    // array elements
  std::vector<Entry> entries;  // table entries in order of first appearance

  // Bookkeeping of how a table or array came to be (redefinition rules).
  bool is_inline = false;          // inline table or inline array: closed
  bool array_of_tables = false;    // made by [[header]]
  bool header_defined = false;     // a [header] named this table
  bool dotted_defined = false;     // a dotted key made this table

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Appends an entry whose key the table does not hold yet; answers its value.
  Value& add(Entry entry);

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  // Key -> position in `entries`, kept by `add`, so that a table of many keys
  // is read in linear time; consulted only while it covers every entry.
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
  const Entry* indexed(std::string_view key) const;
};

struct Entry {
  std::string key;
  Span key_span;
  Value value;
};

struct ParseError {
  std::string message;
  Span span;
};

// Deepest nesting of arrays, inline tables and key paths accepted.
inline constexpr std::size_t max_nesting = 64;

std::expected<Value, ParseError> parse(std::string_view text);

// "integer", "string", ... as the one-key enumeration form names a value's kind.
std::string_view kind_word(Kind kind);

// The frame shared by every positioned refusal:
// "TOML parse error at line L, column C", the source line, carets, the message.
std::string render_positioned(std::string_view text, Span span, std::string_view message);

}  // namespace zeft::plotter::toml
