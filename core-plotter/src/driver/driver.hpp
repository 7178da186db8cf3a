#pragma once
// The parsed driver description: one value per driver file, every default filled
// in. Field order is declaration order (the order of refusal key lists and of
// the positional form of each record).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeft::plotter {

// How far the description is proven.
enum class DriverStatus : std::uint8_t {
  verified,      // a bench session proved it; needs `verified_on`
  calibrated,    // a shop's calibration record was laid over it
  untested,      // written from documentation only
  standard,      // gate judges only the four geometry paths
  experimental,  // as untested
};

// How a value of the description was obtained. Above `measured` is unsettled.
enum class ConfidenceLevel : std::uint8_t {
  vendor,    // the maker's documentation
  measured,  // measured on the machine
  inferred,  // an inference
  unknown,   // not known at all
};
using Confidence = ConfidenceLevel;

// Dotted field path -> level, iterated in byte order of the path.
using ConfidenceMap = std::map<std::string, ConfidenceLevel>;

enum class TransportKind : std::uint8_t {
  tcp_raw,    // raw TCP connection
  usb_print,  // print queue of the system print service
  serial,     // serial port
  file,       // a file; never sent to
};

enum class FeedAxis : std::uint8_t { x, y };

enum class OriginCorner : std::uint8_t {
  lower_left,   // "lower-left"
  lower_right,  // "lower-right"
  centre,       // "centre": middle of the film's width
  upper_left,   // "upper-left": read, then refused by validation
  upper_right,  // "upper-right": read, then refused by validation
};

enum class AcrossPositive : std::uint8_t {
  away,             // "away"
  toward_operator,  // "toward-operator"
};

enum class Dialect : std::uint8_t { hpgl, dmpl };

// The fixed switch sent in front of the stream.
enum class Emulation : std::uint8_t {
  summa_hpgl,  // "summa-hpgl"
  summa_dmpl,  // "summa-dmpl"
};

enum class EndOfJobOwner : std::uint8_t { host, machine };

enum class ConditionOwner : std::uint8_t { machine };

struct Document {
  std::string title;
  std::string id;
  std::string url;
  std::string retrieved;
  std::string note;
  bool operator==(const Document&) const = default;
};

struct Provenance {
  std::vector<Document> documents;
  bool operator==(const Provenance&) const = default;
};

struct Origin {
  OriginCorner corner = OriginCorner::lower_left;
  AcrossPositive across_positive = AcrossPositive::away;
  bool operator==(const Origin&) const = default;
};

struct Geometry {
  std::uint32_t plu_per_inch = 0;
  FeedAxis feed_axis = FeedAxis::x;
  bool flip_across = false;
  Origin origin;
  bool operator==(const Geometry&) const = default;
};

struct Limits {
  double max_across_in = 0;
  double max_feed_in = 0;
  std::optional<double> guaranteed_across_in;
  std::optional<double> guaranteed_feed_in;
  std::optional<double> page_length_default_in;
  std::optional<std::int64_t> max_coordinate_plu;
  bool operator==(const Limits&) const = default;
};

struct Language {
  Dialect dialect = Dialect::hpgl;
  std::string terminator = ";";
  std::string line_break = "\n";
  std::string coordinates = "integer";
  std::optional<Emulation> emulation;
  bool operator==(const Language&) const = default;
};

struct Commands {
  std::vector<std::string> initialise;
  std::optional<std::string> select_tool;
  std::string move_up;
  std::string move_down;
  std::optional<std::string> arc_relative;
  std::optional<double> arc_chord_deg;
  std::vector<std::string> terminate;
  bool operator==(const Commands&) const = default;
};

struct Capabilities {
  std::uint32_t tools = 0;
  bool arcs = false;
  bool cross_cut = false;
  std::vector<std::string> queries;
  bool operator==(const Capabilities&) const = default;
};

struct Separator {
  bool has_panel_setting = true;
  std::vector<std::string> selectable;
  std::string must_be = "-";
  std::string note;
  bool operator==(const Separator&) const = default;
};

struct Condition {
  std::string key;
  std::string label;
  ConditionOwner owner = ConditionOwner::machine;
  std::string where;
  std::string range;
  std::string source;
  bool operator==(const Condition&) const = default;
};

// Distance of an `advance_media` step: inches, or the shop's setting ("$advance").
struct Advance {
  enum class Kind : std::uint8_t {
    inches,   // `inches` holds the distance
    setting,  // the job's advance_in, else the driver's advance_default_in
  };
  Kind kind = Kind::inches;
  double inches = 0;
  bool operator==(const Advance&) const = default;
};

enum class EndStepKind : std::uint8_t {
  lift_tool,        // LiftTool
  home_carriage,    // HomeCarriage
  return_origin,    // ReturnOrigin
  park_at_job_end,  // ParkAtJobEnd
  advance_media,    // AdvanceMedia { inches }
  park_tool,        // ParkTool
  set_origin,       // SetOrigin { command }
  separator,        // Separator { command }
  machine_owned,    // MachineOwned { note }
};

// One closing step. Only the field of its own kind is meaningful:
// `inches` for advance_media, `command` for set_origin and separator,
// `note` for machine_owned.
struct EndStep {
  EndStepKind step = EndStepKind::lift_tool;
  Advance inches;
  std::string command;
  std::string note;
  bool operator==(const EndStep&) const = default;
};

struct EndOfJob {
  EndOfJobOwner owner = EndOfJobOwner::host;
  std::string note;
  std::vector<EndStep> steps;
  std::optional<double> advance_default_in;
  bool operator==(const EndOfJob&) const = default;
};

struct Transport {
  TransportKind kind = TransportKind::tcp_raw;
  bool duplex = false;
  std::vector<std::string> requires_setup;
  std::optional<std::uint16_t> port;
  std::vector<std::string> queue_match;
  std::vector<std::uint32_t> baud;
  std::optional<std::uint8_t> data_bits;
  std::optional<std::string> parity;
  std::optional<std::uint8_t> stop_bits;
  std::optional<std::string> flow;
  std::optional<std::string> bridge;
  std::optional<std::string> extension;
  std::string note;
  bool operator==(const Transport&) const = default;
};

struct SetupStep {
  std::string key;
  std::string label;
  std::string must_be;
  std::string where;
  std::string why;
  std::string source;
  bool operator==(const SetupStep&) const = default;
};

struct ToolMapEntry {
  std::string colour;
  std::uint32_t tool = 0;
  std::string label;
  bool operator==(const ToolMapEntry&) const = default;
};

struct Driver {
  std::uint32_t schema = 0;
  std::string id;
  std::uint32_t revision = 0;
  std::string label;
  std::string vendor;
  std::string model;
  DriverStatus status = DriverStatus::untested;
  std::string verified_on;
  Provenance provenance;
  Geometry geometry;
  Limits limits;
  Language language;
  Commands commands;
  Capabilities capabilities;
  std::optional<Separator> separator;
  std::vector<Condition> conditions;
  EndOfJob end_of_job;
  std::vector<Transport> transport;
  std::vector<SetupStep> setup;
  std::vector<ToolMapEntry> tool_map;
  ConfidenceMap confidence;
  bool operator==(const Driver&) const = default;
};

// Words as the file writes them, and names as messages show them.
std::string_view word(DriverStatus v);            // "verified"
std::string_view display_name(DriverStatus v);    // "Verified"
std::string_view word(ConfidenceLevel v);         // "inferred"
std::string_view display_name(ConfidenceLevel v); // "Inferred"
std::string_view word(TransportKind v);           // "usb_print"
std::string_view display_name(TransportKind v);   // "UsbPrint"
std::string_view word(FeedAxis v);                // "x"
std::string_view display_name(FeedAxis v);        // "X"
std::string_view word(OriginCorner v);            // "lower-left"
std::string_view word(AcrossPositive v);          // "toward-operator"
std::string_view word(Dialect v);                 // "hpgl"
std::string_view word(Emulation v);               // "summa-hpgl"
std::string_view word(EndOfJobOwner v);           // "host"
std::string_view word(EndStepKind v);             // "advance_media"
std::string_view display_name(EndStepKind v);     // "AdvanceMedia"

// A settled level is vendor or measured.
inline bool is_unsettled(ConfidenceLevel v) { return v > ConfidenceLevel::measured; }

// The step as messages write it: `ParkTool`, `SetOrigin { command: "!PG" }`.
std::string end_step_text(const EndStep& step);

// The nine field paths the confidence map may name, and the six critical ones
// (those through which a wrong value destroys material), in their fixed order.
const std::vector<std::string>& confidence_paths();
const std::vector<std::string>& critical_confidence_paths();

}  // namespace zeft::plotter
