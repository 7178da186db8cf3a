/*
 * Reads nesting and placing requests from JSON and writes their replies back as JSON. Each record
 * has a static table of fields, and read_record walks it, filling a default-made value through one
 * reader per field. A reader gives either a value or an error text, and the first error ends the
 * whole read. The functions that take text run the strict parser first and then follow the same
 * path. In the other direction the to_json overloads send lengths, angles, density and times
 * through float_json.
 */
#include "nesting/nest_json.hpp"

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <vector>

#include "plot_json/strict_json.hpp"

namespace zeft::nesting {

namespace pj = zeft::plotter::json;
template <class T>
using Read = std::expected<T, std::string>;
template <class T>
using Field = pj::Field<T>;

namespace {

// A record whose unknown keys are ignored (the plot records refuse them);
// otherwise the plot records' rules: required keys named when missing, the
// array form by position with trailing defaults.
template <class T>
Read<T> read_record(const Json& value, std::string_view record, const std::vector<Field<T>>& fields, T out) {
  // A null in a nullable field leaves the default in place. In any other field null goes to the
  // reader like every other value.
  auto read_one = [&](const Field<T>& f, const Json& v) -> std::optional<std::string> {
    if (f.nullable && v.is_null()) return std::nullopt;
    return f.read(v, out);
  };
  if (value.is_object()) {
    // Marks the fields whose key was present, even with null, so that the check after the loop can
    // name a required one that was not.
    std::vector<bool> seen(fields.size(), false);
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != it.key()) continue;
        seen[i] = true;
        if (auto e = read_one(fields[i], it.value())) return std::unexpected(std::move(*e));
        break;
      }
    }
    // Runs after all present keys have been read, so a bad value is reported in preference to a
    // missing field. The first missing one in table order is named.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
    }
    return out;
  }
  if (value.is_array()) {
    // Unlike an unknown key, a surplus item is an error, since it has no field to belong to.
    if (value.size() > fields.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected struct {} with at most {} elements", value.size(),
                                         record, fields.size()));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto e = read_one(fields[i], value[i])) return std::unexpected(std::move(*e));
    }
    // Only optional fields may be left off the end. For a NestPart, an id and an outline are
    // enough, but an id alone fails with "invalid length 1, expected struct NestPart with 4
    // elements".
    for (std::size_t i = value.size(); i < fields.size(); ++i) {
      if (fields[i].required) {
        return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} elements", value.size(),
                                           record, fields.size()));
      }
    }
    return out;
  }
  return std::unexpected(pj::invalid_type(value, fmt::format("struct {}", record)));
}

Read<float> read_f32(const Json& v) {
  // Whole numbers pass too, so 5 reads as 5.0.
  if (!v.is_number()) return std::unexpected(pj::invalid_type(v, "f32"));
  return static_cast<float>(v.get<double>());
}

// A non-negative integer held as signed (a value built in code rather than
// parsed from text) is the same number as its unsigned form.
Json as_unsigned(const Json& v) {
  // The middle test is needed because is_number_integer also holds for unsigned values, which
  // should go through untouched.
  if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0) {
    return Json(static_cast<std::uint64_t>(v.get<std::int64_t>()));
  }
  return v;
}

Read<std::uint32_t> read_quantity(const Json& v) { return pj::read_u32(as_unsigned(v)); }

Read<std::uint64_t> read_u64(const Json& raw) {
  const Json v = as_unsigned(raw);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Just negative integers get here, as the others have been made unsigned: -4 is reported by its
  // value, while 1.5 or a text gets the type error below.
  if (v.is_number_integer()) {
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected u64", v.get<std::int64_t>()));
  }
  return std::unexpected(pj::invalid_type(v, "u64"));
}

// Wraps the number for the optional seed field. A null seed does not reach this reader, because
// the field is nullable.
Read<std::optional<std::uint64_t>> read_seed(const Json& v) {
  auto n = read_u64(v);
  if (!n) return std::unexpected(n.error());
  return std::optional<std::uint64_t>(*n);
}

// A word from "name" or {"name": null}.
template <class E>
Read<E> read_word(const Json& v, const std::vector<std::pair<std::string_view, E>>& words) {
  if (v.is_object()) {
    // {"quarter": null} reads the same as "quarter". An empty object or one with two keys names no
    // single word and is refused.
    if (v.size() != 1) return std::unexpected(pj::invalid_type(v, "a word, or an object with the word as its one key"));
    const auto it = v.begin();
    auto w = pj::read_word<E>(Json(it.key()), words);
    if (!w) return w;
    // Checked after the word, so an object with both a wrong word and a value complains about the
    // word.
    if (!it.value().is_null()) return std::unexpected(pj::invalid_type(it.value(), "null"));
    return w;
  }
  return pj::read_word<E>(v, words);
}

Read<RotationMode> read_rotations(const Json& v) {
  return read_word<RotationMode>(
      v, {{"none", RotationMode::none}, {"quarter", RotationMode::quarter}, {"free", RotationMode::free}});
}

Read<AcrossFrom> read_across_from(const Json& v) {
  return read_word<AcrossFrom>(v, {{"low", AcrossFrom::low}, {"high", AcrossFrom::high}});
}

Read<Point2> read_point(const Json& v) {
  if (!v.is_array()) return std::unexpected(pj::invalid_type(v, "a point [x, y]"));
  // Exactly two numbers are taken; a third coordinate is an error and is not dropped.
  if (v.size() != 2) return std::unexpected(fmt::format("invalid length {}, expected a point of 2 numbers", v.size()));
  auto x = read_f32(v[0]);
  if (!x) return std::unexpected(x.error());
  auto y = read_f32(v[1]);
  if (!y) return std::unexpected(y.error());
  return Point2{*x, *y};
}

Read<Outline> read_outline(const Json& v) { return pj::read_list<Point2>(v, read_point); }
Read<std::vector<Outline>> read_outlines(const Json& v) { return pj::read_list<Outline>(v, read_outline); }
// Calls read_nest_part before its definition below, relying on the declaration in the header.
Read<std::vector<NestPart>> read_parts(const Json& v) { return pj::read_list<NestPart>(v, read_nest_part); }

// clearance_note carries no value: null (taken as absent) or nothing at all.
Read<bool> read_clearance_note(const Json& v) { return std::unexpected(pj::invalid_type(v, "null")); }

}  // namespace

Read<NestPart> read_nest_part(const Json& value) {
  // Built once, on the first call. The order is part of the format, because the array form assigns
  // items by position: a new field belongs at the end, or existing arrays would be read into the
  // wrong fields.
  static const std::vector<Field<NestPart>> fields = {
      pj::json_field("id", true, &NestPart::id, pj::read_text),
      pj::json_field("outline", true, &NestPart::outline, read_outline),
      pj::json_field("holes", false, &NestPart::holes, read_outlines),
      pj::json_field("quantity", false, &NestPart::quantity, read_quantity),
  };
  return read_record(value, "NestPart", fields, NestPart{});
}

Read<NestRequest> read_nest_request(const Json& value) {
  // The required time_limit_secs stands after the optional clearance_note, so the array form needs
  // at least four items, with null in the third place.
  static const std::vector<Field<NestRequest>> fields = {
      pj::json_field("parts", true, &NestRequest::parts, read_parts),
      pj::json_field("roll_width_in", true, &NestRequest::roll_width_in, read_f32),
      Field<NestRequest>{"clearance_note", false, /*nullable=*/true,
                         [](const Json& v, NestRequest&) -> std::optional<std::string> {
                           // Taking the error without a check is valid because this reader has no
                           // successful result, and null was already let through by the nullable
                           // flag.
                           return read_clearance_note(v).error();
                         }},
      pj::json_field("time_limit_secs", true, &NestRequest::time_limit_secs, read_f32),
      pj::json_field("seed", false, &NestRequest::seed, read_seed, /*nullable=*/true),
      pj::json_field("rotations", false, &NestRequest::rotations, read_rotations),
      pj::json_field("into_holes", false, &NestRequest::into_holes, pj::read_bool),
  };
  return read_record(value, "NestRequest", fields, NestRequest{});
}

Read<PlaceRequest> read_place_request(const Json& value) {
  static const std::vector<Field<PlaceRequest>> fields = {
      pj::json_field("parts", true, &PlaceRequest::parts, read_parts),
      pj::json_field("obstacles", false, &PlaceRequest::obstacles, read_outlines),
      pj::json_field("roll_width_in", true, &PlaceRequest::roll_width_in, read_f32),
      pj::json_field("roll_length_in", true, &PlaceRequest::roll_length_in, read_f32),
      pj::json_field("rotations", false, &PlaceRequest::rotations, read_rotations),
      pj::json_field("across_from", false, &PlaceRequest::across_from, read_across_from),
  };
  return read_record(value, "PlaceRequest", fields, PlaceRequest{});
}

Read<NestRequest> nest_request_from_text(std::string_view text) {
  // A text that does not parse is answered with the parser's message, before any field is looked
  // at.
  auto parsed = pj::parse_strict(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_nest_request(*parsed);
}

Read<PlaceRequest> place_request_from_text(std::string_view text) {
  auto parsed = pj::parse_strict(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_place_request(*parsed);
}

Json float_json(float value) {
  // JSON has no form for infinity or NaN, so these become null.
  if (!std::isfinite(value)) return Json(nullptr);
  // Whole values are written as integers, so 3.0 comes out as 3. The bound keeps the cast within
  // the range of int64, and negative zero is left out because an integer would lose its sign.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0f && !(value == 0.0f && std::signbit(value))) {
    return Json(static_cast<std::int64_t>(value));
  }
  // The shortest text that reads back as this float, held as the double it
  // names, which the JSON writer prints back in that same short form.
  const std::string shortest = fmt::format("{}", value);
  // Widening 0.1f directly would print as 0.10000000149011612; going through the text "0.1" gives
  // the double that prints as 0.1.
  return Json(std::strtod(shortest.c_str(), nullptr));
}

Json to_json(const Placement& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["copy"] = p.copy;
  j["rotation_deg"] = float_json(p.rotation_deg);
  j["translation_in"] = Json::array({float_json(p.translation_x), float_json(p.translation_y)});
  return j;
}

namespace {
Json placements_json(const std::vector<Placement>& placements) {
  Json a = Json::array();
  for (const Placement& p : placements) a.push_back(to_json(p));
  return a;
}
}  // namespace

Json to_json(const NestReply& r) {
  // The assignments below set the order of the keys in the reply, which the command test compares
  // as a list.
  Json j = Json::object();
  j["placements"] = placements_json(r.placements);
  j["used_length_in"] = float_json(r.used_length_in);
  j["density"] = float_json(r.density);
  j["seconds"] = float_json(r.seconds);
  j["placed"] = r.placed;
  j["retried"] = r.retried;
  j["in_holes"] = r.in_holes;
  return j;
}

Json to_json(const PlaceReply& r) {
  Json j = Json::object();
  j["placements"] = placements_json(r.placements);
  // Present even when everything was placed, as an empty array.
  j["unplaced"] = r.unplaced;
  j["used_length_in"] = float_json(r.used_length_in);
  j["seconds"] = float_json(r.seconds);
  return j;
}

}  // namespace zeft::nesting
