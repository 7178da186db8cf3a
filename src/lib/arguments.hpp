#pragma once
// Reading a command's arguments by key, with the bridge's refusal texts.
//
// Each reader answers the value or the whole rejection text of the call:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an
// absent key, or the JSON reader's description of the mismatch.
//
// Keys are looked up exactly as given: one-word names as they are, longer ones
// in camelCase ("driverId", "expectSha256"). Keys a command does not read are
// ignored. Read the arguments in the command's order and stop at the first
// failure, so later keys are never looked at:
//
//   auto id = call.args.text("id");
//   if (!id) return reject(id.error());
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace zeft {

// The text of a refused argument.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// The reason for an absent key.
std::string missing_key_reason(std::string_view command, std::string_view key);
// The reason when the call carried raw bytes in place of an arguments object.
std::string bytes_payload_reason(std::string_view command, std::string_view key);
// The JSON reader's description of a value that is not the expected kind,
// e.g. "invalid type: integer `5`, expected a string".
std::string invalid_type_reason(const Json& found, std::string_view expected);

// The name of a number type in the readers' texts: u8 ... u64, i8 ... i64, f32, f64.
template <typename T>
constexpr std::string_view number_type_name() {
  if constexpr (std::is_floating_point_v<T>) return sizeof(T) == 4 ? "f32" : "f64";
  else if constexpr (std::is_signed_v<T>) return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
  else return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
}

// The reason a number lies outside its type: "invalid value: integer `-1`, expected u32".
std::string invalid_value_reason(const Json& found, std::string_view expected);

// Field readers for the record readers: a whole number of an integer type,
// refused when negative for an unsigned type, out of range, fractional or not
// a number ("invalid value: integer `-1`, expected u32", "invalid type:
// floating point `1.5`, expected u32"); a number of a floating-point type,
// refused when it is not a number or too large for the type.
template <typename T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::expected<T, std::string> read_whole_number(const Json& v) {
  constexpr std::string_view name = number_type_name<T>();
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value_reason(v, name));
    }
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (std::cmp_less(n, std::numeric_limits<T>::min()) || std::cmp_greater(n, std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value_reason(v, name));
    }
    return static_cast<T>(n);
  }
  return std::unexpected(invalid_type_reason(v, name));
}

template <typename T>
  requires std::is_floating_point_v<T>
std::expected<T, std::string> read_number(const Json& v) {
  constexpr std::string_view name = number_type_name<T>();
  if (!v.is_number()) return std::unexpected(invalid_type_reason(v, name));
  const double d = v.get<double>();
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
    return std::unexpected(invalid_value_reason(v, name));
  }
  return static_cast<T>(d);
}

class Arguments {
 public:
  // A call's arguments object. A value that is not an object reads as if
  // every key were absent.
  Arguments(std::string command, Json object);

  // A call that carried a raw byte body instead of an arguments object. Neither
  // the desktop shell's bridge nor `zeft-invoke` can carry one; this exists so
  // the refusal text is defined, and every key read from it is refused.
  static Arguments bytes_payload(std::string command);

  const std::string& command() const { return command_; }
  bool is_bytes_payload() const { return bytes_; }
  // The whole arguments object (an empty object for a bytes payload).
  const Json& object() const { return object_; }

  // The raw value under a key: present (any JSON, null included) or refused as missing.
  std::expected<Json, std::string> value(std::string_view key) const;

  // a string
  std::expected<std::string, std::string> text(std::string_view key) const;
  // true or false
  std::expected<bool, std::string> boolean(std::string_view key) const;
  // a string, null or absent (null and absent both read as none)
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // an integer that is not negative and has no fraction
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key) const;
  // an array of integers, each 0 to 4294967295
  std::expected<std::vector<std::uint32_t>, std::string> u32_list(std::string_view key) const;

  // A record read by its type's reader, which answers the value or its description
  // of the mismatch (missing field, wrong type, unknown field, ...). Numbers are
  // read with read_whole_number / read_number, never with a plain conversion
  // (which wraps -1 and cuts 1.5 down to 1).
  template <typename T, typename Reader>
  std::expected<T, std::string> record(std::string_view key, Reader&& reader) const {
    auto v = value(key);
    if (!v) return std::unexpected(v.error());
    std::expected<T, std::string> r = std::forward<Reader>(reader)(static_cast<const Json&>(*v));
    if (!r) return std::unexpected(invalid_args_text(key, command_, r.error()));
    return r;
  }

  // As record, but absent or null reads as none.
  template <typename T, typename Reader>
  std::expected<std::optional<T>, std::string> optional_record(std::string_view key, Reader&& reader) const {
    if (!bytes_ && (!object_.contains(key) || object_.at(key).is_null())) return std::optional<T>();
    auto r = record<T>(key, std::forward<Reader>(reader));
    if (!r) return std::unexpected(r.error());
    return std::optional<T>(std::move(*r));
  }

  // The text of a nlohmann exception without its "[json.exception.x.n] " prefix.
  static std::string json_exception_reason(const nlohmann::json::exception& e);

 private:
  Arguments(std::string command, Json object, bool bytes);

  std::string command_;
  Json object_;
  bool bytes_ = false;
};

}  // namespace zeft
