/*
 * Turns JSON into the plot job, device, machine settings and calibration records, and turns the
 * compiler's results back into JSON replies. Structs are read through static field tables that
 * read_json_record applies to both the object form and the positional array form, so the order of
 * a table is part of the accepted input. Results travel up as JsonRead: an error in a nested value
 * ends the read and reaches the caller unchanged. Whole texts try a direct reader first and fall
 * back to the strict parser. Replies are built as Ordered, so their keys come out in the order of
 * assignment.
 */
#include "plot_json/job_json.hpp"

#include <cmath>

#include "plot_json/direct_records.hpp"

namespace zeft::plotter::json {

namespace {

// Pairs each accepted word with its enum value. Matching is exact, so `Nearest` is not `nearest`,
// and a refusal lists the words in table order. The keys are views and must point at text that
// outlives the table, as string literals do.
template <class E>
using Words = std::vector<std::pair<std::string_view, E>>;

// Checks the type, then the length, then the two elements in order. `[1, 2, 3]` is therefore
// refused for its length 3 before any number is read, and the first bad element ends the read with
// read_f64's own message.
JsonRead<std::array<double, 2>> read_pair(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "an array of length 2"));
  if (value.size() != 2) {
    return std::unexpected("invalid length " + std::to_string(value.size()) +
                           ", expected an array of length 2");
  }
  std::array<double, 2> out{};
  for (std::size_t i = 0; i < 2; ++i) {
    auto v = read_f64(value[i]);
    if (!v) return std::unexpected(v.error());
    out[i] = *v;
  }
  return out;
}

// Serves as the reader of `sort` in the settings table. A PlotSort value without a row here cannot
// be given in JSON, and the place of a row is also its place in the refusal message.
auto read_sort = [](const Json& v) {
  static const Words<PlotSort> w = {{"nearest", PlotSort::nearest},
                                    {"database", PlotSort::database},
                                    {"horizontal", PlotSort::horizontal},
                                    {"vertical", PlotSort::vertical},
                                    {"serpentine", PlotSort::serpentine}};
  return read_word<PlotSort>(v, w);
};

// The word alone picks the start point; the numeric values of the enum play no part in the
// accepted JSON.
auto read_start_point = [](const Json& v) {
  static const Words<PlotStartPoint> w = {{"current", PlotStartPoint::current},
                                          {"bottom", PlotStartPoint::bottom},
                                          {"top", PlotStartPoint::top},
                                          {"left", PlotStartPoint::left},
                                          {"right", PlotStartPoint::right}};
  return read_word<PlotStartPoint>(v, w);
};

// JSON cannot express NaN or infinity, so such a figure becomes an explicit null and its key stays
// in the reply. 0.0 is finite and stays a number.
Json non_finite_as_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

// Both fields are required in either form: `["c", 2]` sets colour, then tool, while `[]` is
// refused as length 0 where 2 are expected.
JsonRead<ToolAssign> read_tool_assign(const Json& value) {
  static const std::vector<Field<ToolAssign>> fields = {
      json_field("colour", true, &ToolAssign::colour, read_text),
      json_field("tool", true, &ToolAssign::tool, read_u32),
  };
  return read_json_record(value, "ToolAssign", fields, ToolAssign{});
}

// The table order gives the array form its meaning: `[1, 0]` is width_in 1 and height_in 0.
JsonRead<Extents> read_extents(const Json& value) {
  static const std::vector<Field<Extents>> fields = {
      json_field("width_in", true, &Extents::width_in, read_f64),
      json_field("height_in", true, &Extents::height_in, read_f64),
  };
  return read_json_record(value, "Extents", fields, Extents{});
}

// at_y_in is as required as the two sizes: `[10, 24, 0]` reads, but `[1, 2]` is refused for its
// length and no 0 is filled in.
JsonRead<Blank> read_blank(const Json& value) {
  static const std::vector<Field<Blank>> fields = {
      json_field("width_in", true, &Blank::width_in, read_f64),
      json_field("height_in", true, &Blank::height_in, read_f64),
      json_field("at_y_in", true, &Blank::at_y_in, read_f64),
  };
  return read_json_record(value, "Blank", fields, Blank{});
}

// An object may leave out `part`, which then keeps its value from Contour{}. An array must still
// give it, because required fields follow: `["a", "", "#009846", false, [[0, 0], [1, 0]]]`. A null
// part is refused in either form.
JsonRead<Contour> read_contour(const Json& value) {
  // The lambda gives read_list the one-argument shape a field reader needs. One bad point refuses
  // the whole contour.
  static const std::vector<Field<Contour>> fields = {
      json_field("id", true, &Contour::id, read_text),
      json_field("part", false, &Contour::part, read_text),
      json_field("colour", true, &Contour::colour, read_text),
      json_field("closed", true, &Contour::closed, read_bool),
      json_field("points", true, &Contour::points,
            [](const Json& v) { return read_list<JobPoint>(v, read_pair); }),
  };
  return read_json_record(value, "Contour", fields, Contour{});
}

// The first seven fields are required; the other ten keep their starting value when absent. A
// trailing `true` in a row lets null stand for no value. Elsewhere null is an error, so
// `"overcut_in": null` is refused although the key may be left out. Arrays are matched by
// position, so a row inserted in the middle would shift the meaning of arrays already in use.
JsonRead<PlotSettings> read_plot_settings(const Json& value) {
  static const std::vector<Field<PlotSettings>> fields = {
      json_field("copies", true, &PlotSettings::copies, read_u32),
      json_field("multi_cut", true, &PlotSettings::multi_cut, read_u32),
      json_field("sort", true, &PlotSettings::sort, read_sort),
      json_field("start_point", true, &PlotSettings::start_point, read_start_point),
      json_field("mirror", true, &PlotSettings::mirror, read_bool),
      json_field("axis_swap", true, &PlotSettings::axis_swap, read_bool),
      json_field("cut_by_colour", true, &PlotSettings::cut_by_colour, read_bool),
      json_field("weed_border", false, &PlotSettings::weed_border, read_f64, true),
      json_field("tool_map", false, &PlotSettings::tool_map,
            [](const Json& v) { return read_list<ToolAssign>(v, read_tool_assign); }),
      json_field("move_offset_in", false, &PlotSettings::move_offset_in, read_pair),
      json_field("advance_in", false, &PlotSettings::advance_in, read_f64, true),
      json_field("cross_cut", false, &PlotSettings::cross_cut, read_bool),
      json_field("condition", false, &PlotSettings::condition, read_u32, true),
      json_field("overcut_in", false, &PlotSettings::overcut_in, read_f64),
      json_field("stop_at_end", false, &PlotSettings::stop_at_end, read_bool),
      json_field("arcs", false, &PlotSettings::arcs, read_bool, true),
      json_field("segment_in", false, &PlotSettings::segment_in, read_f64, true),
  };
  // Starting values, of which the input overwrites the fields it gives. copies and multi_cut are
  // required, so their zeros do not survive a successful read.
  PlotSettings defaults;
  defaults.copies = 0;
  defaults.multi_cut = 0;
  return read_json_record(value, "PlotSettings", fields, defaults);
}

// Nested records go through the readers above, so a point with three numbers deep in a contour
// becomes the error of the whole job. An array may stop after `witness`, the last of the six
// required fields.
JsonRead<PlotJob> read_plot_job(const Json& value) {
  static const std::vector<Field<PlotJob>> fields = {
      json_field("driver_id", true, &PlotJob::driver_id, read_text),
      json_field("driver_revision", true, &PlotJob::driver_revision, read_u32),
      json_field("settings", true, &PlotJob::settings, read_plot_settings),
      json_field("blank", true, &PlotJob::blank, read_blank),
      json_field("contours", true, &PlotJob::contours,
            [](const Json& v) { return read_list<Contour>(v, read_contour); }),
      json_field("witness", true, &PlotJob::witness, read_extents),
      json_field("tolerance_in", false, &PlotJob::tolerance_in, read_f64),
      json_field("calibration", false, &PlotJob::calibration, read_bool),
  };
  // An absent tolerance_in ends up as 0.001. Null does not count as absent here: `"tolerance_in":
  // null` is refused.
  PlotJob defaults;
  defaults.tolerance_in = 0.001;
  defaults.calibration = false;
  return read_json_record(value, "PlotJob", fields, defaults);
}

// Checks shape and type alone; the schema number is stored as read and compared with nothing.
// measured_on and note may be absent, but an array still has to fill the fourth place, since
// required fields come after measured_on.
JsonRead<CalibrationRecord> read_calibration_record(const Json& value) {
  static const std::vector<Field<CalibrationRecord>> fields = {
      json_field("schema", true, &CalibrationRecord::schema, read_u32),
      json_field("driver_id", true, &CalibrationRecord::driver_id, read_text),
      json_field("driver_revision", true, &CalibrationRecord::driver_revision, read_u32),
      json_field("measured_on", false, &CalibrationRecord::measured_on, read_text),
      json_field("measured_feed_in", true, &CalibrationRecord::measured_feed_in, read_f64),
      json_field("measured_across_in", true, &CalibrationRecord::measured_across_in, read_f64),
      json_field("notch_feed_end", true, &CalibrationRecord::notch_feed_end, read_bool),
      json_field("notch_across_far", true, &CalibrationRecord::notch_across_far, read_bool),
      json_field("note", false, &CalibrationRecord::note, read_text),
  };
  return read_json_record(value, "CalibrationRecord", fields, CalibrationRecord{});
}

// A direct result is returned without a second look, so for each text it accepts
// read_plot_job_direct must give the same job as the strict road. A changed default or field table
// here has to be matched there.
JsonRead<PlotJob> plot_job_from_text(std::string_view text) {
  // The plain road first; every other text, refusals included, the strict way.
  if (auto direct = read_plot_job_direct(text)) return std::move(*direct);
  // Parsing looks at the whole text before any record rule applies, so a key given twice is
  // reported even if an unknown field stands earlier.
  auto value = parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_plot_job(*value);
}

// Takes the same two roads as plot_job_from_text and puts the same duty on its direct reader: what
// that accepts must equal what read_calibration_record would return.
JsonRead<CalibrationRecord> calibration_record_from_text(std::string_view text) {
  if (auto direct = read_calibration_record_direct(text)) return std::move(*direct);
  auto value = parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_calibration_record(*value);
}

// Counts are written as they are, while each `_in` figure passes non_finite_as_null: a NaN feed_in
// gives `"feed_in":null`.
Ordered to_json(const PlotStats& s) {
  Ordered o;
  o["contours"] = s.contours;
  o["points"] = s.points;
  o["feed_in"] = non_finite_as_null(s.feed_in);
  o["across_in"] = non_finite_as_null(s.across_in);
  o["blade_travel_in"] = non_finite_as_null(s.blade_travel_in);
  o["penup_travel_in"] = non_finite_as_null(s.penup_travel_in);
  o["tool_changes"] = s.tool_changes;
  o["penup_feed_in"] = non_finite_as_null(s.penup_feed_in);
  o["max_back_feed_in"] = non_finite_as_null(s.max_back_feed_in);
  o["lead_in_in"] = non_finite_as_null(s.lead_in_in);
  o["copy_stride_in"] = non_finite_as_null(s.copy_stride_in);
  // A flat array without names: receivers can tell the four bounds apart only by index, so their
  // order must stay.
  o["bounds_plu"] = Ordered::array({s.bounds_plu[0], s.bounds_plu[1], s.bounds_plu[2], s.bounds_plu[3]});
  return o;
}

Ordered to_json(const OrderEntry& e) {
  Ordered o;
  o["id"] = e.id;
  o["copy"] = e.copy;
  o["reversed"] = e.reversed;
  return o;
}

// A warning without a subject still writes the key, as null, so the reply has the same three keys
// either way.
Ordered to_json(const PlotWarning& w) {
  Ordered o;
  o["code"] = std::string(plot_warning_code_text(w.code));
  o["message"] = w.message;
  o["subject"] = w.subject ? Ordered(*w.subject) : Ordered(nullptr);
  return o;
}

Ordered to_json(const PlotError& e) {
  Ordered o;
  o["code"] = plot_error_code_text(e.kind);
  o["message"] = e.message;
  o["subject"] = e.subject ? Ordered(*e.subject) : Ordered(nullptr);
  return o;
}

// Uses the keys of read_calibration_record's table, so a record with finite figures can be read
// back from this output.
Ordered to_json(const CalibrationRecord& r) {
  Ordered o;
  o["schema"] = r.schema;
  o["driver_id"] = r.driver_id;
  o["driver_revision"] = r.driver_revision;
  o["measured_on"] = r.measured_on;
  o["measured_feed_in"] = non_finite_as_null(r.measured_feed_in);
  o["measured_across_in"] = non_finite_as_null(r.measured_across_in);
  o["notch_feed_end"] = r.notch_feed_end;
  o["notch_across_far"] = r.notch_across_far;
  o["note"] = r.note;
  return o;
}

// The presence of a reason decides, not its text: even an empty string gives `calibration-only`.
Ordered send_gate_json(const std::optional<std::string>& gate_reason) {
  Ordered o;
  if (gate_reason) {
    o["kind"] = "calibration-only";
    o["reason"] = *gate_reason;
  } else {
    o["kind"] = "allowed";
  }
  return o;
}

Ordered preview_json(const CompiledJob& job, const std::vector<PlotWarning>& driver_warnings) {
  Ordered o;
  // Assigned first to hold the leading place: in an ordered object, setting an existing key later
  // does not move it.
  o["text"] = nullptr;
  o["bytes_len"] = job.bytes_len;
  o["sha256"] = job.sha256;
  o["stats"] = to_json(job.stats);
  // Made an array before the loop so that a job without entries still replies `[]`; otherwise the
  // key would be absent.
  o["order"] = Ordered::array();
  for (const auto& e : job.order) o["order"].push_back(to_json(e));
  o["warnings"] = Ordered::array();
  for (const auto& w : driver_warnings) o["warnings"].push_back(to_json(w));
  for (const auto& w : job.warnings) o["warnings"].push_back(to_json(w));
  o["send_gate"] = send_gate_json(job.gate_reason);
  return o;
}

}  // namespace zeft::plotter::json

namespace zeft::plotter::json {

namespace {

// The keys of a tagged object without its tag, in the order written.
Json without_tag(const Json& object) {
  // Starts as an empty object, not null, so a value holding only `kind` is still judged as an
  // object and refused for its missing field.
  Json rest = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // The tag has to go because the destination tables have no `kind` row and would refuse it as
    // an unknown field.
    if (it.key() != "kind") rest[it.key()] = it.value();
  }
  return rest;
}

// detail and baud accept null, but label does not: it may be left out, yet `"label": null` is
// refused. The array form counts from after the tag.
JsonRead<QueueDestination> read_queue_destination(const Json& value) {
  static const std::vector<Field<QueueDestination>> fields = {
      json_field("queue", true, &QueueDestination::queue, read_text),
      json_field("label", false, &QueueDestination::label, read_text),
      json_field("detail", false, &QueueDestination::detail, read_text, true),
      json_field("baud", false, &QueueDestination::baud, read_u32, true),
  };
  return read_json_record(value, "variant PlotDevice::Queue", fields, QueueDestination{});
}

// read_u16 bounds the port, so 70000 is refused here and is not cut down to 16 bits.
JsonRead<TcpDestination> read_tcp_destination(const Json& value) {
  static const std::vector<Field<TcpDestination>> fields = {
      json_field("host", true, &TcpDestination::host, read_text),
      json_field("port", true, &TcpDestination::port, read_u16),
  };
  return read_json_record(value, "variant PlotDevice::Tcp", fields, TcpDestination{});
}

// Carries the decoded tag from the word table to the choice of reader in read_plot_device.
enum class DeviceKind { queue, tcp };

}  // namespace

// Splits the value into its tag and the rest, then lets the tag choose the reader for the rest.
// `["tcp", "h"]` becomes tag `tcp` and rest `["h"]`, which is refused as length 1 of 2, the tag
// not counted. A missing or unknown kind is reported before any other field is judged.
JsonRead<PlotDevice> read_plot_device(const Json& value) {
  static const Words<DeviceKind> kinds = {{"queue", DeviceKind::queue}, {"tcp", DeviceKind::tcp}};
  Json tag;
  Json rest;
  if (value.is_object()) {
    if (!value.contains("kind")) return std::unexpected(std::string("missing field `kind`"));
    tag = value.at("kind");
    rest = without_tag(value);
  } else if (value.is_array()) {
    if (value.empty()) return std::unexpected(std::string("missing field `kind`"));
    tag = value[0];
    rest = Json::array();
    for (std::size_t i = 1; i < value.size(); ++i) rest.push_back(value[i]);
  } else {
    return std::unexpected(invalid_type(value, "internally tagged enum PlotDevice"));
  }
  auto kind = read_word<DeviceKind>(tag, kinds);
  if (!kind) return std::unexpected(kind.error());
  if (*kind == DeviceKind::queue) {
    auto queue = read_queue_destination(rest);
    if (!queue) return std::unexpected(queue.error());
    return PlotDevice(std::move(*queue));
  }
  auto tcp = read_tcp_destination(rest);
  if (!tcp) return std::unexpected(tcp.error());
  return PlotDevice(std::move(*tcp));
}

// No field is required, so `{}` gives MachineJobSettings{}. `[null, 0.5]` leaves condition unset,
// sets overcut_in to 0.5 and does not reach arcs.
JsonRead<MachineJobSettings> read_machine_job_settings(const Json& value) {
  static const std::vector<Field<MachineJobSettings>> fields = {
      json_field("condition", false, &MachineJobSettings::condition, read_u32, true),
      json_field("overcut_in", false, &MachineJobSettings::overcut_in, read_f64),
      json_field("arcs", false, &MachineJobSettings::arcs, read_bool, true),
  };
  return read_json_record(value, "MachineJobSettings", fields, MachineJobSettings{});
}

// Writes the form read_plot_device accepts, tag first. detail and baud become null when unset,
// which the queue reader takes back as unset.
Ordered to_json(const PlotDevice& device) {
  Ordered o;
  if (const auto* q = std::get_if<QueueDestination>(&device)) {
    o["kind"] = "queue";
    o["queue"] = q->queue;
    o["label"] = q->label;
    o["detail"] = q->detail ? Ordered(*q->detail) : Ordered(nullptr);
    o["baud"] = q->baud ? Ordered(*q->baud) : Ordered(nullptr);
  } else {
    // Whatever is not a queue is taken as TCP, and std::get throws for anything else, so a further
    // alternative in PlotDevice needs its own branch above.
    const auto& t = std::get<TcpDestination>(device);
    o["kind"] = "tcp";
    o["host"] = t.host;
    o["port"] = t.port;
  }
  return o;
}

}  // namespace zeft::plotter::json
