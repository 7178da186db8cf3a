/*
 * Turns the JSON of a nesting or placement request and of its reply into the plain structs the
 * checker takes. ring_from serves outlines, holes and obstacles alike, and its refusal text
 * travels up unchanged. A bad outline or part id ends the reading of a request with an error
 * string, while an absent field of a reply's placement becomes an empty, zero or NaN value that is
 * left for the checker to judge.
 */
#include "nest_check_json.hpp"

#include <cmath>

namespace nest_check {

namespace {

using Json = nlohmann::ordered_json;

// The first bad point refuses the whole ring, but there is no minimum size: an empty array gives
// an empty ring.
std::expected<Ring, std::string> ring_from(const Json& j) {
  if (!j.is_array()) return std::unexpected(std::string("an outline is not an array"));
  Ring r;
  for (const Json& p : j) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
      return std::unexpected(std::string("a point is not two numbers"));
    }
    r.push_back({p[0].get<double>(), p[1].get<double>()});
  }
  return r;
}

// A choice may be a bare string or an object with one key, so "none" and {"none": null} both give
// none; other shapes give an empty word.
std::string word_of(const Json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_object() && j.size() == 1) return j.begin().key();
  return {};
}

}  // namespace

std::expected<Request, std::string> request_from_json(const Json& j) {
  if (!j.is_object()) return std::unexpected(std::string("the request is not an object"));
  Request r;
  if (!j.contains("parts") || !j["parts"].is_array()) return std::unexpected(std::string("the request has no parts"));
  for (const Json& pj : j["parts"]) {
    Part p;
    if (!pj.is_object() || !pj.contains("id") || !pj["id"].is_string()) {
      return std::unexpected(std::string("a part has no id"));
    }
    p.id = pj["id"].get<std::string>();
    // An absent outline is read as an empty array, so it gives an empty ring and no error.
    auto outline = ring_from(pj.value("outline", Json::array()));
    if (!outline) return std::unexpected(outline.error());
    p.outline = std::move(*outline);
    if (pj.contains("holes")) {
      for (const Json& h : pj["holes"]) {
        auto ring = ring_from(h);
        if (!ring) return std::unexpected(ring.error());
        p.holes.push_back(std::move(*ring));
      }
    }
    if (pj.contains("quantity")) p.quantity = pj["quantity"].get<std::uint64_t>();
    r.parts.push_back(std::move(p));
  }
  if (j.contains("roll_width_in") && j["roll_width_in"].is_number()) r.roll_width = j["roll_width_in"].get<double>();
  if (j.contains("rotations")) {
    const std::string w = word_of(j["rotations"]);
    // Any word but none or free, the empty one included, means quarter turns, the same as when the
    // key is absent.
    r.rotations = w == "none" ? Rotations::none : w == "free" ? Rotations::free : Rotations::quarter;
  }
  if (j.contains("obstacles")) {
    for (const Json& o : j["obstacles"]) {
      auto ring = ring_from(o);
      if (!ring) return std::unexpected(ring.error());
      r.obstacles.push_back(std::move(*ring));
    }
  }
  return r;
}

std::expected<Reply, std::string> reply_from_json(const Json& j) {
  if (!j.is_object() || !j.contains("placements") || !j["placements"].is_array()) {
    return std::unexpected(std::string("the reply has no placements"));
  }
  Reply r;
  for (const Json& pj : j["placements"]) {
    Placement p;
    if (!pj.is_object()) return std::unexpected(std::string("a placement is not an object"));
    p.id = pj.value("id", std::string());
    p.copy = pj.value("copy", std::uint64_t{0});
    // Indexing a const object needs the key to exist, hence contains first; the conditional yields
    // a temporary whose life the reference extends.
    const Json& rot = pj.contains("rotation_deg") ? pj["rotation_deg"] : Json();
    // NaN keeps a missing rotation apart from a real turn of 0.
    p.rotation_deg = rot.is_number() ? rot.get<double>() : std::nan("");
    const Json& t = pj.contains("translation_in") ? pj["translation_in"] : Json();
    if (t.is_array() && t.size() == 2 && t[0].is_number() && t[1].is_number()) {
      p.tx = t[0].get<double>();
      p.ty = t[1].get<double>();
    } else {
      p.tx = p.ty = std::nan("");
    }
    r.placements.push_back(std::move(p));
  }
  if (j.contains("used_length_in") && j["used_length_in"].is_number()) r.used_length = j["used_length_in"].get<double>();
  // A negative or fractional count leaves placed empty, the same as an absent one.
  if (j.contains("placed") && j["placed"].is_number_unsigned()) r.placed = j["placed"].get<std::uint64_t>();
  if (j.contains("unplaced")) {
    for (const Json& u : j["unplaced"]) {
      if (u.is_string()) r.unplaced.push_back(u.get<std::string>());
    }
  }
  return r;
}

}  // namespace nest_check
