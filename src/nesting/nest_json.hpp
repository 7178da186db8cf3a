#pragma once
// The JSON forms of the nest and place records.
//
// Reading: keys matched exactly; keys not listed are ignored; a key given
// twice is refused (caught while parsing the text) and a missing required key
// is named. A word reads from "free" or from {"free": null}. null stands only
// for `seed` and `clearance_note` (which carries nothing else). `quantity`
// and `seed` take whole, non-negative, in-range numbers only; every other
// number reads as a 32-bit float. A point is exactly two numbers. A record may
// also come as an array of its fields in declaration order.
//
// Writing: keys in the records' fixed order; each float in the shortest form
// that reads back as the same float ("24" for 24); a non-finite float as null.
#include <expected>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

std::expected<NestRequest, std::string> read_nest_request(const Json& value);
std::expected<PlaceRequest, std::string> read_place_request(const Json& value);
std::expected<NestPart, std::string> read_nest_part(const Json& value);

// Parse (refusing a repeated key) and read in one go.
std::expected<NestRequest, std::string> nest_request_from_text(std::string_view text);
std::expected<PlaceRequest, std::string> place_request_from_text(std::string_view text);

Json float_json(float value);
Json to_json(const Placement& placement);
Json to_json(const NestReply& reply);
Json to_json(const PlaceReply& reply);

}  // namespace zeft::nesting
