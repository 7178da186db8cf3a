#pragma once
// Strict JSON record reading for the plot commands' arguments: a repeated key is
// caught while parsing (the JSON library itself would keep the last one), and
// every record refuses unknown keys, missing keys and values of the wrong type
// with the same texts as the driver file's reader.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zeft::plotter::json {

// Ordered, so that keys are judged in the order the text gives them.
using Json = nlohmann::ordered_json;
template <class T>
using JsonRead = std::expected<T, std::string>;

// Parses `text`; a syntax error or a key given twice in one object is refused.
JsonRead<Json> parse_strict(std::string_view text);

// How a found value is named in "invalid type: {}, expected {}".
std::string describe(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
// "one of `a`, `b`" / "`a` or `b`" / "`a`".
std::string expected_names(const std::vector<std::string_view>& names);

JsonRead<std::string> read_text(const Json& value);
JsonRead<bool> read_bool(const Json& value);
JsonRead<std::uint32_t> read_u32(const Json& value);
JsonRead<std::uint16_t> read_u16(const Json& value);
JsonRead<double> read_f64(const Json& value);

template <class E>
JsonRead<E> read_word(const Json& value, const std::vector<std::pair<std::string_view, E>>& words) {
  std::vector<std::string_view> names;
  for (const auto& w : words) names.push_back(w.first);
  if (!value.is_string()) return std::unexpected(invalid_type(value, "variant identifier"));
  const auto& text = value.get_ref<const std::string&>();
  for (const auto& w : words) {
    if (w.first == text) return w.second;
  }
  return std::unexpected("unknown variant `" + text + "`, expected " + expected_names(names));
}

template <class T, class F>
JsonRead<std::vector<T>> read_list(const Json& value, F element) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    auto r = element(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// One key of a record. `nullable` keys take JSON null as absent.
template <class T>
struct Field {
  std::string_view name;
  bool required = false;
  bool nullable = false;
  std::function<std::optional<std::string>(const Json&, T&)> read;
};

template <class T, class M, class R>
Field<T> json_field(std::string_view name, bool required, M T::*member, R reader, bool nullable = false) {
  return Field<T>{name, required, nullable,
                  [member, reader](const Json& v, T& out) -> std::optional<std::string> {
                    auto r = reader(v);
                    if (!r) return std::move(r.error());
                    out.*member = std::move(*r);
                    return std::nullopt;
                  }};
}

// A record from an object (by key) or a list (by position); `out` holds the
// defaults.
template <class T>
JsonRead<T> read_json_record(const Json& value, std::string_view record, const std::vector<Field<T>>& fields,
                        T out) {
  std::vector<std::string_view> names;
  for (const auto& f : fields) names.push_back(f.name);
  auto read_one = [&](const Field<T>& f, const Json& v) -> std::optional<std::string> {
    if (f.nullable && v.is_null()) return std::nullopt;
    return f.read(v, out);
  };
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::size_t i = 0;
      while (i < fields.size() && fields[i].name != it.key()) ++i;
      if (i == fields.size()) {
        return std::unexpected("unknown field `" + it.key() + "`, expected " + expected_names(names));
      }
      seen[i] = true;
      if (auto e = read_one(fields[i], it.value())) return std::unexpected(std::move(*e));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) {
        return std::unexpected("missing field `" + std::string(fields[i].name) + "`");
      }
    }
    return out;
  }
  if (value.is_array()) {
    std::size_t n = std::min(value.size(), fields.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto e = read_one(fields[i], value[i])) return std::unexpected(std::move(*e));
    }
    for (std::size_t i = n; i < fields.size(); ++i) {
      if (fields[i].required) {
        return std::unexpected("invalid length " + std::to_string(i) + ", expected struct " +
                               std::string(record) + " with " + std::to_string(fields.size()) +
                               (fields.size() == 1 ? " element" : " elements"));
      }
    }
    return out;
  }
  return std::unexpected(invalid_type(value, "struct " + std::string(record)));
}

}  // namespace zeft::plotter::json
