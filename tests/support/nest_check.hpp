#pragma once
// An independent check of a nesting or placement reply, in double precision,
// on Boost.Geometry: the outlines as the request sent them, moved by each
// placement, must make a valid layout.
//
//  - each (part, copy) occurs exactly once and `placed` is the sum of the
//    quantities (for a placement: each placed id once, none both placed and
//    unplaced);
//  - each rotation is one the mode allows, modulo 360 degrees within 0.001;
//  - every copy lies inside [0, length] x [0, width] within 1e-5 x the larger
//    of the two;
//  - no two copies overlap by more than 1e-5 of the smaller outline's area
//    (a part's holes are open: a copy inside a hole does not overlap its host).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nest_check {

using Ring = std::vector<std::array<double, 2>>;

struct Part {
  std::string id;
  Ring outline;
  std::vector<Ring> holes;
  std::uint64_t quantity = 1;
};

enum class Rotations { none, quarter, free };

struct Request {
  std::vector<Part> parts;
  double roll_width = 0.0;
  Rotations rotations = Rotations::quarter;
  std::vector<Ring> obstacles;  // fixed outlines already on the blank (placement)
};

struct Placement {
  std::string id;
  std::uint64_t copy = 0;
  double rotation_deg = 0.0;
  double tx = 0.0;
  double ty = 0.0;
};

struct Reply {
  std::vector<Placement> placements;
  double used_length = 0.0;
  std::optional<std::uint64_t> placed;       // nest replies
  std::vector<std::string> unplaced;          // placement replies
};

struct Verdict {
  std::vector<std::string> findings;  // empty when the layout is valid
  double rightmost_x = 0.0;           // L*: the largest x of the placed outlines
  double net_area = 0.0;              // sum of the placed outlines' areas less their holes

  bool ok() const { return findings.empty(); }
  std::string first() const { return findings.empty() ? std::string("ok") : findings.front(); }
};

// A nesting reply: every copy of every part, inside [0, used length] x [0, roll width].
Verdict check_nest_reply(const Request& request, const Reply& reply);

// A placement reply: one copy of each part not unplaced, inside
// [0, length] x [0, width], beside the obstacles and each other.
Verdict check_place_reply(const Request& request, double roll_length, const Reply& reply);

}  // namespace nest_check
