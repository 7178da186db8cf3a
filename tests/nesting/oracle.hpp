/*
 * Translates requests and replies into the plain types of nest_check, so that tests can have a
 * layout judged apart from the code that made it. The two check overloads choose the rules by
 * request type: a nest reply is held to the part quantities and its own used length, a place reply
 * to one copy per part, the obstacles and the requested roll length.
 */
#pragma once
// nest_check over the service's own records: the request's outlines (widened
// from float to double exactly) and the reply's placements.
#include "nest_check.hpp"
#include "records/records.hpp"

namespace zeft::nesting::oracle {

inline nest_check::Ring ring(const Outline& o) {
  nest_check::Ring r;
  for (const Point2& p : o) r.push_back({p.x, p.y});
  return r;
}

inline nest_check::Rotations rotations(RotationMode m) {
  switch (m) {
    case RotationMode::none: return nest_check::Rotations::none;
    case RotationMode::quarter: return nest_check::Rotations::quarter;
    case RotationMode::free: break;
  }
  // Free leaves the switch and ends here, so there is a return on every path.
  return nest_check::Rotations::free;
}

inline std::vector<nest_check::Placement> placements(const std::vector<Placement>& ps) {
  std::vector<nest_check::Placement> out;
  for (const Placement& p : ps) out.push_back({p.id, p.copy, p.rotation_deg, p.translation_x, p.translation_y});
  return out;
}

inline nest_check::Verdict check(const NestRequest& request, const NestReply& reply) {
  nest_check::Request r;
  for (const NestPart& p : request.parts) {
    nest_check::Part part{p.id, ring(p.outline), {}, p.quantity};
    // Holes are passed on so that a guest lying inside one doesn't count as an overlap.
    for (const Outline& h : p.holes) part.holes.push_back(ring(h));
    r.parts.push_back(std::move(part));
  }
  r.roll_width = request.roll_width_in;
  r.rotations = rotations(request.rotations);
  nest_check::Reply rep;
  rep.placements = placements(reply.placements);
  rep.used_length = reply.used_length_in;
  rep.placed = reply.placed;
  return nest_check::check_nest_reply(r, rep);
}

inline nest_check::Verdict check(const PlaceRequest& request, const PlaceReply& reply) {
  nest_check::Request r;
  // Holes are left empty here, so parts count as solid, and the quantity is fixed at 1.
  for (const NestPart& p : request.parts) r.parts.push_back({p.id, ring(p.outline), {}, 1});
  for (const Outline& o : request.obstacles) r.obstacles.push_back(ring(o));
  r.roll_width = request.roll_width_in;
  r.rotations = rotations(request.rotations);
  nest_check::Reply rep;
  rep.placements = placements(reply.placements);
  rep.used_length = reply.used_length_in;
  rep.unplaced = reply.unplaced;
  return nest_check::check_place_reply(r, request.roll_length_in, rep);
}

}  // namespace zeft::nesting::oracle
