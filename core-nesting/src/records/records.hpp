#pragma once
// The records of the nest and place commands, as plain values. Lengths are
// inches, angles degrees, times seconds, all 32-bit floats. The JSON forms
// (key order, defaults, refusals) live with the command bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeft::nesting {

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Point2&, const Point2&) = default;
};

// An implicitly closed contour: the last point joins the first.
using Outline = std::vector<Point2>;

enum class RotationMode : std::uint8_t {
  none,     // 0 degrees only
  quarter,  // 0, 90, 180 and 270 degrees
  free,     // any angle in the optimizer; every 15 degrees in hole filling and placement
};

enum class AcrossFrom : std::uint8_t {
  low,   // packed against the edge at y = 0
  high,  // packed against the edge at y = roll width
};

struct NestPart {
  std::string id;               // the caller's name, quoted in replies and messages
  Outline outline;              // outer contour
  std::vector<Outline> holes;   // cut-outs
  std::uint32_t quantity = 1;   // copies wanted
  friend bool operator==(const NestPart&, const NestPart&) = default;
};

struct NestRequest {
  std::vector<NestPart> parts;
  float roll_width_in = 0.0f;           // the strip's height
  float time_limit_secs = 0.0f;         // clamped by the run
  std::optional<std::uint64_t> seed;    // with a seed an engine failure is not retried
  RotationMode rotations = RotationMode::quarter;
  bool into_holes = false;
  friend bool operator==(const NestRequest&, const NestRequest&) = default;
};

struct PlaceRequest {
  std::vector<NestPart> parts;          // one copy each; holes and quantity unused
  std::vector<Outline> obstacles;       // fixed where they are
  float roll_width_in = 0.0f;
  float roll_length_in = 0.0f;
  RotationMode rotations = RotationMode::quarter;
  AcrossFrom across_from = AcrossFrom::low;
  friend bool operator==(const PlaceRequest&, const PlaceRequest&) = default;
};

// Maps a point (x, y) of the part as sent to
// (x cos a - y sin a + tx, x sin a + y cos a + ty), a = rotation_deg.
struct Placement {
  std::string id;
  std::uint32_t copy = 0;     // among the copies of its part, from 0
  float rotation_deg = 0.0f;  // not reduced to any range
  float translation_x = 0.0f;
  float translation_y = 0.0f;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct NestReply {
  std::vector<Placement> placements;
  float used_length_in = 0.0f;
  float density = 0.0f;
  float seconds = 0.0f;       // the first solve, retry included
  std::uint64_t placed = 0;   // entries in placements
  bool retried = false;
  std::uint64_t in_holes = 0;
  friend bool operator==(const NestReply&, const NestReply&) = default;
};

struct PlaceReply {
  std::vector<Placement> placements;
  std::vector<std::string> unplaced;  // in the order they were tried
  float used_length_in = 0.0f;
  float seconds = 0.0f;
  friend bool operator==(const PlaceReply&, const PlaceReply&) = default;
};

}  // namespace zeft::nesting
