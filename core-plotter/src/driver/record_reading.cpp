/*
 * Turns parsed TOML values into plain C++ values and words the refusal when a value does not fit.
 * Each scalar reader tests the value's kind, then returns the content or an error built by
 * invalid_type or plain_error, which carry no position. The list readers go through read_list,
 * which adds the failing element's position to such an error. render_read_error turns the finished
 * error into text.
 */
#include "driver/record_reading.hpp"

#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "driver/quoted_text.hpp"

namespace zeft::plotter {

std::string render_read_error(const RecordReadError& error, std::string_view text) {
  // The key path is shown only when the error has no position.
  if (error.span) return toml::render_positioned(text, *error.span, error.message);
  std::string out = error.message + "\n";
  if (!error.keys.empty()) {
    std::string path;
    for (const auto& k : error.keys) {
      if (!path.empty()) path += '.';
      path += k;
    }
    out += "in `" + path + "`\n";
  }
  return out;
}

std::string plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Settled before formatting and by the sign bit, because -0.0 compares equal to 0.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  std::string s = fmt::format("{}", value);
  auto e = s.find('e');
  if (e == std::string::npos) {
    if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
    return s;
  }
  // Expand d.ddde±x into a plain decimal.
  std::string mantissa = s.substr(0, e);
  // fmt writes very large and very small values with an exponent: `1e-07` splits into mantissa `1`
  // and exponent -7.
  int exponent = std::stoi(s.substr(e + 1));
  bool negative = false;
  if (!mantissa.empty() && mantissa[0] == '-') {
    negative = true;
    mantissa.erase(0, 1);
  }
  std::string digits;
  int point = 0;  // digits before the decimal point in `digits`
  auto dot = mantissa.find('.');
  if (dot == std::string::npos) {
    digits = mantissa;
    point = static_cast<int>(digits.size());
  } else {
    digits = mantissa.substr(0, dot) + mantissa.substr(dot + 1);
    point = static_cast<int>(dot);
  }
  point += exponent;
  std::string out;
  // For 1e-07 the digits are `1` and point is 1 - 7 = -6, so six zeros follow `0.` and the result
  // is 0.0000001.
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    // For 1.5e+20 the digits are `15` and point is 1 + 20 = 21, so 19 zeros are appended.
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
          digits.substr(static_cast<std::size_t>(point));
  }
  return negative ? "-" + out : out;
}

std::string short_number(double value) { return plain_decimal(value); }

namespace {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\0') {
      out += "\\0";
    } else {
      append_escaped(out, c);
    }
  }
  out += '"';
  return out;
}

std::string float_text(double v) {
  std::string s = plain_decimal(v);
  // plain_decimal drops the fraction of a whole number, so 50.0 arrives as `50` and gets `.0`
  // back, which tells it from an integer in the message. NaN and the infinities stay as they are.
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string describe_found(const toml::Value& value) {
  switch (value.kind) {
    case toml::Kind::string: return "string " + debug_quoted(value.text);
    case toml::Kind::integer: return fmt::format("integer `{}`", value.integer);
    case toml::Kind::floating: return "floating point `" + float_text(value.floating) + "`";
    case toml::Kind::boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case toml::Kind::array: return "sequence";
    // A date-time is named as a map; read_record likewise refuses one as a table with an unknown
    // field.
    case toml::Kind::table:
    case toml::Kind::datetime: return "map";
  }
  return "map";
}

// Keys and span start empty; read_record and positioned() fill them in as the error travels
// outwards.
RecordReadError invalid_type(const toml::Value& value, std::string_view expected) {
  return RecordReadError{"invalid type: " + describe_found(value) + ", expected " +
                             std::string(expected),
                         {}, std::nullopt};
}

RecordReadError plain_error(std::string message) {
  return RecordReadError{std::move(message), {}, std::nullopt};
}

std::string expected_names(const std::vector<std::string_view>& names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

ReadResult<std::string> read_text(const toml::Value& value) {
  if (value.kind == toml::Kind::string) return value.text;
  return std::unexpected(invalid_type(value, "a string"));
}

ReadResult<bool> read_bool(const toml::Value& value) {
  if (value.kind == toml::Kind::boolean) return value.boolean;
  return std::unexpected(invalid_type(value, "a boolean"));
}

namespace {

template <class U>
ReadResult<U> read_unsigned(const toml::Value& value, std::string_view name) {
  if (value.kind != toml::Kind::integer) return std::unexpected(invalid_type(value, name));
  // The sign is tested first, because a negative value cast to unsigned would become a huge
  // number. For u8, 255 passes and 256 is refused.
  if (value.integer < 0 ||
      static_cast<std::uint64_t>(value.integer) > std::numeric_limits<U>::max()) {
    return std::unexpected(
        plain_error(fmt::format("invalid value: integer `{}`, expected {}", value.integer, name)));
  }
  return static_cast<U>(value.integer);
}

}  // namespace

ReadResult<std::uint8_t> read_u8(const toml::Value& value) {
  return read_unsigned<std::uint8_t>(value, "u8");
}
ReadResult<std::uint16_t> read_u16(const toml::Value& value) {
  return read_unsigned<std::uint16_t>(value, "u16");
}
ReadResult<std::uint32_t> read_u32(const toml::Value& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}

ReadResult<std::int64_t> read_i64(const toml::Value& value) {
  if (value.kind == toml::Kind::integer) return value.integer;
  return std::unexpected(invalid_type(value, "i64"));
}

ReadResult<double> read_f64(const toml::Value& value) {
  if (value.kind == toml::Kind::floating) return value.floating;
  // An integer is accepted too, so `50` and `50.0` read alike; beyond 2^53 the conversion may
  // round.
  if (value.kind == toml::Kind::integer) return static_cast<double>(value.integer);
  return std::unexpected(invalid_type(value, "f64"));
}

// The first element that fails ends the read, and no partial list is returned.
ReadResult<std::vector<std::string>> read_text_list(const toml::Value& value) {
  return read_list<std::string>(value, read_text);
}

ReadResult<std::vector<std::uint32_t>> read_u32_list(const toml::Value& value) {
  return read_list<std::uint32_t>(value, read_u32);
}

}  // namespace zeft::plotter
