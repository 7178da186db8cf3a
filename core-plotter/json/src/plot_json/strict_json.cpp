/*
 * Parses JSON text while refusing repeated keys, and reads single values out of the result with a
 * strict check of their type. Each reader returns either the converted value or an error text in
 * the unexpected side of JsonRead. A value of the wrong type goes through invalid_type, which has
 * describe name what was found, while an integer that does not fit gets an "invalid value" text
 * instead.
 */
#include "plot_json/strict_json.hpp"

#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "driver/record_reading.hpp"
#include "plot_json/json_dom.hpp"

namespace zeft::plotter::json {

JsonRead<Json> parse_strict(std::string_view text) {
  std::optional<std::string> repeated;
  auto value = parse_linear<Json>(text, nullptr, &repeated);
  // Tested before `repeated`, which is filled even when parsing fails: `{"a":1,"a":2` without its
  // closing brace is reported as malformed, not as a duplicate.
  if (!value) return std::unexpected(std::string("the text is not well-formed JSON"));
  if (repeated) return std::unexpected("duplicate field `" + *repeated + "`");
  return std::move(*value);
}

namespace {

// Wraps the text in double quotes and escapes the five characters below, so a"b is shown as
// "a\"b"; other characters, control ones included, pass unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: {
      double v = value.get<double>();
      std::string s = plain_decimal(v);
      // Keeps a whole float distinct from an integer in the message: digits of `3` become `3.0`.
      // Infinities and NaN get no suffix.
      if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
      return "floating point `" + s + "`";
    }
    case Json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "map";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string expected_names(const std::vector<std::string_view>& names) {
  return zeft::plotter::expected_names(names);
}

JsonRead<std::string> read_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::unexpected(invalid_type(value, "a string"));
}

JsonRead<bool> read_bool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  return std::unexpected(invalid_type(value, "a boolean"));
}

namespace {

// The unsigned test comes first because the library's is_number_integer also accepts unsigned
// values, and one above the signed 64-bit range would not survive the second branch. For u16,
// 70000 is an invalid value, whereas 3.0 is an invalid type, since floats are not converted even
// when whole.
template <class U>
JsonRead<U> read_unsigned(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    std::uint64_t n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<U>::max()) {
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    }
    return static_cast<U>(n);
  }
  if (value.is_number_integer()) {
    // A value built in code holds small whole numbers as signed ones.
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<U>::max()) return static_cast<U>(n);
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", n, name));
  }
  return std::unexpected(invalid_type(value, name));
}

}  // namespace

JsonRead<std::uint32_t> read_u32(const Json& value) { return read_unsigned<std::uint32_t>(value, "u32"); }
JsonRead<std::uint16_t> read_u16(const Json& value) { return read_unsigned<std::uint16_t>(value, "u16"); }

// Integers are accepted too and converted, so those beyond 2^53 in magnitude may be rounded.
JsonRead<double> read_f64(const Json& value) {
  if (value.is_number()) return value.get<double>();
  return std::unexpected(invalid_type(value, "f64"));
}

}  // namespace zeft::plotter::json
