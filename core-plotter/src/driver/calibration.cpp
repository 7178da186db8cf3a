/*
 * Turns a calibration record into TOML text and back, and derives a driver's scale, feed axis and
 * across direction from the edges it holds. apply_calibration works on local copies and writes to
 * the driver only after its last possible refusal, so a failure changes nothing. Its notes build
 * up in one list, which is returned on success or joined into the refusal text. Reading and
 * applying do not look at the schema number; unknown_calibration_schema answers that question
 * separately.
 */
#include "driver/calibration.hpp"

#include <cmath>
#include <fmt/format.h>

namespace zeft::plotter {

namespace {

constexpr double kAskedAlong = 10.0;
constexpr double kAskedAcross = 6.0;
// Both ratios are the across edge divided by the along edge, the same way round as the ratio
// computed in apply_calibration.
constexpr double kRightWay = 0.6;                  // 6 / 10
constexpr double kAxesExchanged = 1.6666666666666667;  // 10 / 6
// The largest value a std::uint32_t can hold. A double stores it exactly, so the scale can be
// limited before it is cast.
constexpr double kMaxScale = 4294967295.0;

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for
    // a control character. As unsigned it falls through and is copied unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(u));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string toml_float(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", v);
  // A whole number may be formatted without a point, and TOML would then read 10 as an integer.
  // The suffix makes it 10.0, while text such as 1e-07 is already a float.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string join_notes(const std::vector<std::string>& notes) {
  std::string out;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i) out += ' ';
    out += notes[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> unknown_calibration_schema(const CalibrationRecord& record) {
  // Only an exact match is accepted, so a lower number is refused just like a higher one.
  if (record.schema == calibration_schema) return std::nullopt;
  return fmt::format("calibration schema {} is not one this build knows", record.schema);
}

std::string_view calibration_file_header() {
  return "# Written by ZEFT Software when this shop cut the calibration square.\n"
         "#\n"
         "# It is applied on top of the driver that ships with the app; the shipped\n"
         "# file is not modified. Delete this file to go back to the described\n"
         "# values — the machine will then be treated as never having been run.\n"
         "#\n"
         "# It records what was MEASURED rather than what was concluded, so a\n"
         "# later build derives the numbers again with whatever it knows.\n"
         "\n";
}

// The keys must keep the names listed in read_calibration_record, because the reader refuses a key
// it does not know.
std::string write_calibration_toml(const CalibrationRecord& r) {
  std::string out(calibration_file_header());
  out += fmt::format("schema = {}\n", r.schema);
  out += "driver_id = " + toml_string(r.driver_id) + "\n";
  out += fmt::format("driver_revision = {}\n", r.driver_revision);
  out += "measured_on = " + toml_string(r.measured_on) + "\n";
  out += "measured_feed_in = " + toml_float(r.measured_feed_in) + "\n";
  out += "measured_across_in = " + toml_float(r.measured_across_in) + "\n";
  out += std::string("notch_feed_end = ") + (r.notch_feed_end ? "true" : "false") + "\n";
  out += std::string("notch_across_far = ") + (r.notch_across_far ? "true" : "false") + "\n";
  out += "note = " + toml_string(r.note) + "\n";
  return out;
}

ReadResult<CalibrationRecord> read_calibration_record(const toml::Value& value) {
  // The flag after the name says whether the key is required. measured_on and note may be left out
  // and then keep the empty text of the default record.
  static const std::vector<Field<CalibrationRecord>> fields = {
      field("schema", true, &CalibrationRecord::schema, read_u32),
      field("driver_id", true, &CalibrationRecord::driver_id, read_text),
      field("driver_revision", true, &CalibrationRecord::driver_revision, read_u32),
      field("measured_on", false, &CalibrationRecord::measured_on, read_text),
      field("measured_feed_in", true, &CalibrationRecord::measured_feed_in, read_f64),
      field("measured_across_in", true, &CalibrationRecord::measured_across_in, read_f64),
      field("notch_feed_end", true, &CalibrationRecord::notch_feed_end, read_bool),
      field("notch_across_far", true, &CalibrationRecord::notch_across_far, read_bool),
      field("note", false, &CalibrationRecord::note, read_text),
  };
  return read_record(value, "CalibrationRecord", fields, CalibrationRecord{});
}

std::expected<CalibrationRecord, std::string> read_calibration_toml(std::string_view text) {
  auto document = toml::parse(text);
  // There are two ways to fail, bad TOML and a well-formed document with wrong fields. Both are
  // rendered against the source text, so the caller gets one readable string either way.
  if (!document) {
    return std::unexpected(
        toml::render_positioned(text, document.error().span, document.error().message));
  }
  auto record = read_calibration_record(*document);
  if (!record) return std::unexpected(render_read_error(record.error(), text));
  return std::move(*record);
}

// Expects a driver as described, not one already calibrated, because the scale and feed axis are
// worked out from its current values. Edges of 9.9 and 6 take 1016 to 1021, and a second pass
// would take 1021 to 1026.
std::expected<std::vector<std::string>, std::string> apply_calibration(
    Driver& driver, const CalibrationRecord& record) {
  if (record.driver_id != driver.id) {
    return std::unexpected(fmt::format("this calibration was measured for `{}` and the driver is `{}`",
                                       record.driver_id, driver.id));
  }
  if (record.driver_revision != driver.revision) {
    return std::unexpected(fmt::format(
        "this calibration was measured against revision {} of `{}` and the installed driver is "
        "revision {}. The description of the machine has changed since the square was cut, so cut "
        "it again.",
        record.driver_revision, record.driver_id, driver.revision));
  }
  std::vector<std::string> notes;
  const std::uint32_t P = driver.geometry.plu_per_inch;
  FeedAxis F = driver.geometry.feed_axis;
  bool L = driver.geometry.flip_across;
  double along = kAskedAlong;
  double across = kAskedAcross;
  const double f = record.measured_feed_in;
  const double c = record.measured_across_in;

  // Feed axis: a figure whose aspect is nearer the exchanged one was cut with
  // the axes the other way round. A tie keeps the axis.
  if (f > 0 && c > 0) {
    // Needs both edges: one length alone has no aspect, so the driver's axis stands. The switch
    // point is midway between the two ratios, about 1.133. Edges of 9.9 and 6 give 0.606 and keep
    // the axis, while 6 and 10 give 1.667 and exchange it.
    double r = c / f;
    if (std::fabs(r - kRightWay) > std::fabs(r - kAxesExchanged)) {
      F = F == FeedAxis::x ? FeedAxis::y : FeedAxis::x;
      notes.push_back(fmt::format(
          "the {} in edge came out across the roll and the {} in edge along it, so this machine "
          "feeds on the other axis: `feed_axis` becomes {}. That is what the figure is a "
          "rectangle for — a square cannot tell the two apart.",
          plain_decimal(kAskedAlong), plain_decimal(kAskedAcross), display_name(F)));
      // The asked lengths must follow the exchange before the scale is computed. An edge of 6
      // along the roll is then compared with 6 and the scale stays 1016; compared with 10 it would
      // come out near 1693.
      along = kAskedAcross;
      across = kAskedAlong;
    }
  }

  // Scale estimates from each usable edge.
  std::vector<double> estimates;
  const std::pair<const char*, std::pair<double, double>> edges[] = {
      {"along the roll", {f, along}}, {"across the roll", {c, across}}};
  for (const auto& [name, edge] : edges) {
    auto [measured, asked] = edge;
    // NaN fails this test as well, so it is noted and ignored like zero or a negative length.
    if (measured > 0) {
      // The machine was sent asked × P units and covered the measured length, so their quotient is
      // its real resolution: 10 × 1016 / 9.9 is about 1026.3.
      estimates.push_back(asked * static_cast<double>(P) / measured);
    } else {
      // A shop writes zero as "0" whatever sign its keypad gave it.
      notes.push_back(fmt::format("the edge {} was recorded as {} in and was ignored", name,
                                  plain_decimal(measured == 0 ? 0.0 : measured)));
    }
  }
  std::uint32_t N = P;
  bool scale_impossible = false;
  if (estimates.empty()) {
    notes.emplace_back("no usable measurement; the scale is unchanged");
  } else {
    double m = 0;
    for (double e : estimates) m += e;
    m /= static_cast<double>(estimates.size());
    // Disagreement above one percent of the mean adds a note but does not refuse. Exactly one
    // percent, such as 201 and 199, passes without one.
    if (estimates.size() == 2 && std::fabs(estimates[0] - estimates[1]) > 0.01 * m) {
      notes.push_back(fmt::format(
          "the two edges imply different scales ({:.1f} along and {:.1f} across). A cutter has "
          "one resolution, so this is a machine that is not square, a mis-measured edge, or the "
          "two axes are not what the driver says they are — the mean is used and the square "
          "should be cut again.",
          estimates[0], estimates[1]));
    }
    double rounded = std::round(m);
    // Written as a negated test so that NaN would also become 0; casting NaN to an integer is
    // undefined behaviour.
    if (!(rounded >= 0)) rounded = 0;
    if (rounded >= kMaxScale) {
      rounded = kMaxScale;
      scale_impossible = true;  // held at the top of the range
    }
    N = static_cast<std::uint32_t>(rounded);
    // A mean below one half rounds to 0. An edge of 100000 in gives 0.1016 and ends here.
    if (N == 0) scale_impossible = true;
    if (N != P) {
      notes.push_back(fmt::format(
          "it measured {:.3f} in along the roll and {:.3f} in across where {:.3f} × {:.3f} was "
          "asked for, so this machine runs {} plotter units per inch and not {}.",
          f, c, along, across, N, P));
    }
  }
  // A scale of zero, or one held at the top of its range, would make every
  // later job nonsense: refuse it rather than store it.
  if (scale_impossible) {
    // The notes gathered so far go in front of the refusal, so the reader sees which edges were
    // ignored and what scale came out.
    std::string so_far = join_notes(notes);
    return std::unexpected(fmt::format(
        "the square did not settle this machine: {}{}the measured edges give {} plotter units "
        "per inch, which cannot be right — measure both edges again.",
        so_far, so_far.empty() ? "" : " ", N));
  }

  if (record.notch_across_far != L) {
    // The flag is set from the recorded edge and not toggled, so applying the same record again
    // leaves it alone.
    L = record.notch_across_far;
    notes.push_back(fmt::format(
        "the notch came out at the {} edge of the film, so the across axis runs the other way and "
        "`flip_across` becomes {}. Note that a `lower-right` origin produces an identical cut — "
        "the two are indistinguishable from the film — so confirm ORIGIN POINT on the panel "
        "rather than assuming this settled it.",
        record.notch_across_far ? "far" : "near", L ? "true" : "false"));
  }
  // The refusal waits until the notes are complete, so its message also carries what was learned
  // about scale and direction.
  bool settled = true;
  if (record.notch_feed_end) {
    notes.emplace_back(
        "the notch came out at the wrong end along the roll. Nothing here can derive that: on a "
        "roll the feed datum is wherever the job started, so this means the axis mapping or the "
        "origin corner is wrong, and it is settled by the pen-up axis probe (bench step B6) "
        "rather than by a cut square.");
    settled = false;
  }
  if (!settled) {
    return std::unexpected("the square did not settle this machine: " + join_notes(notes));
  }

  // Nothing above this point has touched the driver, and nothing below it can refuse.
  driver.geometry.plu_per_inch = N;
  driver.geometry.feed_axis = F;
  driver.geometry.flip_across = L;
  // The origin corner is marked as measured along with the others, although its value is left as
  // it was.
  for (const char* path : {"geometry.plu_per_inch", "geometry.flip_across", "geometry.origin.corner",
                           "geometry.feed_axis"}) {
    driver.confidence[path] = ConfidenceLevel::measured;
  }
  // A verified driver keeps its status and date. Any other status becomes calibrated, and an old
  // verification date is cleared with it.
  if (driver.status != DriverStatus::verified) {
    driver.status = DriverStatus::calibrated;
    driver.verified_on.clear();
  }
  return notes;
}

}  // namespace zeft::plotter
