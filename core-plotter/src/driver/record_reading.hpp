#pragma once
// Reading rules shared by every record of a driver (and calibration) file: how a
// TOML value becomes a record, a list, a number, a flag or an enumeration word,
// and the exact refusal for each way that can fail.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/toml_document.hpp"

namespace zeft::plotter {

// The one refusal of every record reader of a driver file.
struct RecordReadError {
  std::string message;
  std::vector<std::string> keys;  // outermost first
  std::optional<toml::Span> span;
};

template <class T>
using ReadResult = std::expected<T, RecordReadError>;

// The refusal as shown to a person: positioned with the file text when it has a
// span, else the message and an "in `a.b`" line.
std::string render_read_error(const RecordReadError& error, std::string_view text);

// Rule 6: how a found value is named in "invalid type: {}, expected {}".
std::string describe_found(const toml::Value& value);
// Shortest decimal that reads back to the same number, never with an exponent
// ("0" for zero, "NaN", "inf").
std::string plain_decimal(double value);
// Shortest form of a whole-looking number without ".0" (50 -> "50").
std::string short_number(double value);

RecordReadError invalid_type(const toml::Value& value, std::string_view expected);
RecordReadError plain_error(std::string message);

// "one of `a`, `b`, `c`" / "`a` or `b`" / "`a`".
std::string expected_names(const std::vector<std::string_view>& names);

ReadResult<std::string> read_text(const toml::Value& value);
ReadResult<bool> read_bool(const toml::Value& value);
ReadResult<std::uint8_t> read_u8(const toml::Value& value);
ReadResult<std::uint16_t> read_u16(const toml::Value& value);
ReadResult<std::uint32_t> read_u32(const toml::Value& value);
ReadResult<std::int64_t> read_i64(const toml::Value& value);
ReadResult<double> read_f64(const toml::Value& value);
ReadResult<std::vector<std::string>> read_text_list(const toml::Value& value);
ReadResult<std::vector<std::uint32_t>> read_u32_list(const toml::Value& value);

// Gives a refusal from a nested value the value's own position when it has none.
inline RecordReadError positioned(RecordReadError error, const toml::Value& value) {
  if (!error.span && value.has_span) error.span = value.span;
  return error;
}

// A list: an array (inline or of tables), each element read by `element`.
template <class T, class F>
ReadResult<std::vector<T>> read_list(const toml::Value& value, F element) {
  if (value.kind != toml::Kind::array) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.items.size());
  for (const toml::Value& item : value.items) {
    auto r = element(item);
    if (!r) return std::unexpected(positioned(std::move(r.error()), item));
    out.push_back(std::move(*r));
  }
  return out;
}

// An enumeration word: a string equal to one of `words`, or the one-entry table
// form `{ word = {} }`.
template <class E>
ReadResult<E> read_word(const toml::Value& value,
                        const std::vector<std::pair<std::string_view, E>>& words) {
  std::vector<std::string_view> names;
  for (const auto& w : words) names.push_back(w.first);
  auto lookup = [&](const std::string& text) -> ReadResult<E> {
    for (const auto& w : words) {
      if (w.first == text) return w.second;
    }
    return std::unexpected(plain_error("unknown variant `" + text + "`, expected " +
                                       expected_names(names)));
  };
  if (value.kind == toml::Kind::string) return lookup(value.text);
  if (value.kind != toml::Kind::table) return std::unexpected(plain_error("wanted string or table"));
  if (value.entries.empty()) {
    return std::unexpected(plain_error("wanted exactly 1 element, found 0 elements"));
  }
  if (value.entries.size() > 1) {
    return std::unexpected(plain_error("wanted exactly 1 element, more than 1 element"));
  }
  const toml::Entry& entry = value.entries.front();
  auto found = lookup(entry.key);
  if (!found) return found;
  const toml::Value& inner = entry.value;
  if (inner.kind == toml::Kind::table) {
    if (!inner.entries.empty()) return std::unexpected(plain_error("expected empty table"));
  } else if (inner.kind == toml::Kind::array) {
    if (!inner.items.empty()) {
      return std::unexpected(
          plain_error(inner.array_of_tables ? "expected empty array" : "expected empty table"));
    }
  } else {
    return std::unexpected(
        plain_error("expected table, found " + std::string(toml::kind_word(inner.kind))));
  }
  return found;
}

// One key of a record: its name, whether it is required, and how its value is
// read into the record.
template <class T>
struct Field {
  std::string_view name;
  bool required = false;
  std::function<std::optional<RecordReadError>(const toml::Value&, T&)> read;
};

template <class T, class M, class R>
Field<T> field(std::string_view name, bool required, M T::*member, R reader) {
  return Field<T>{name, required,
                  [member, reader](const toml::Value& v, T& out) -> std::optional<RecordReadError> {
                    auto r = reader(v);
                    if (!r) return std::move(r.error());
                    out.*member = std::move(*r);
                    return std::nullopt;
                  }};
}

// Rules 1 to 4: a record from a table (by key) or an array (by position).
// `out` arrives holding every default.
template <class T>
ReadResult<T> read_record(const toml::Value& value, std::string_view record,
                          const std::vector<Field<T>>& fields, T out) {
  std::vector<std::string_view> names;
  for (const auto& f : fields) names.push_back(f.name);
  auto field_error = [&](RecordReadError e, const Field<T>& f, const toml::Value& v) {
    e.keys.insert(e.keys.begin(), std::string(f.name));
    return positioned(std::move(e), v);
  };

  if (value.kind == toml::Kind::table) {
    std::vector<bool> seen(fields.size(), false);
    for (const toml::Entry& entry : value.entries) {
      std::size_t i = 0;
      while (i < fields.size() && fields[i].name != entry.key) ++i;
      if (i == fields.size()) {
        return std::unexpected(RecordReadError{
            "unknown field `" + entry.key + "`, expected " + expected_names(names), {},
            entry.key_span});
      }
      if (seen[i]) {
        return std::unexpected(
            RecordReadError{"duplicate field `" + entry.key + "`", {}, entry.key_span});
      }
      seen[i] = true;
      if (auto e = fields[i].read(entry.value, out)) {
        return std::unexpected(field_error(std::move(*e), fields[i], entry.value));
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) {
        RecordReadError e{"missing field `" + std::string(fields[i].name) + "`", {}, std::nullopt};
        return std::unexpected(positioned(std::move(e), value));
      }
    }
    return out;
  }
  if (value.kind == toml::Kind::array) {
    std::size_t n = std::min(value.items.size(), fields.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto e = fields[i].read(value.items[i], out)) {
        return std::unexpected(field_error(std::move(*e), fields[i], value.items[i]));
      }
    }
    for (std::size_t i = n; i < fields.size(); ++i) {
      if (fields[i].required) {
        std::string count = std::to_string(fields.size());
        return std::unexpected(plain_error(
            "invalid length " + std::to_string(i) + ", expected struct " + std::string(record) +
            " with " + count + (fields.size() == 1 ? " element" : " elements")));
      }
    }
    return out;
  }
  if (value.kind == toml::Kind::datetime) {
    return std::unexpected(plain_error("unknown field `$__toml_private_datetime`, expected " +
                                       expected_names(names)));
  }
  return std::unexpected(invalid_type(value, "struct " + std::string(record)));
}

}  // namespace zeft::plotter
