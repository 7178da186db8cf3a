/*
 * Turns a driver into the JSON entry the UI lists and works out the serial settings its transports
 * allow. driver_summary fills the entry from a loaded driver, using small helpers for limits,
 * transports and warnings; failed_driver_summary builds the same set of keys for one that did not
 * load. transport_summary calls serial_line_settings to show the line text, so the listing applies
 * the same rules as a caller asking for settings. Nothing here keeps state between calls.
 */
#include "plot/driver_summary.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/ranges.h>

#include <fmt/format.h>

#include "emit/calibration_gate.hpp"
#include "plot_json/job_json.hpp"

namespace zeft::plot {
using plotter::Driver;

std::string_view word(DriverSource source) {
  switch (source) {
    case DriverSource::bundled: return "bundled";
    case DriverSource::zeft: return "zeft";
    case DriverSource::shop: return "shop";
  }
  // Reached only by a value outside the enumerators.
  return "shop";
}

namespace {

// JSON has no notation for NaN or infinity, so a non-finite number becomes null, the same as an
// absent one in the overload below.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
Json number_or_null(const std::optional<double>& v) { return v ? number_or_null(*v) : Json(nullptr); }

Json limits_json(const plotter::Limits& l) {
  Json o;
  o["max_across_in"] = number_or_null(l.max_across_in);
  o["max_feed_in"] = number_or_null(l.max_feed_in);
  o["guaranteed_across_in"] = number_or_null(l.guaranteed_across_in);
  o["guaranteed_feed_in"] = number_or_null(l.guaranteed_feed_in);
  o["page_length_default_in"] = number_or_null(l.page_length_default_in);
  o["max_coordinate_plu"] = l.max_coordinate_plu ? Json(*l.max_coordinate_plu) : Json(nullptr);
  return o;
}

Json transport_summary(const plotter::Transport& t) {
  Json o;
  o["kind"] = std::string(plotter::word(t.kind));
  o["duplex"] = t.duplex;
  o["port"] = t.port ? Json(*t.port) : Json(nullptr);
  o["queue_match"] = t.queue_match;
  o["note"] = t.note;
  o["supported"] = t.kind != plotter::TransportKind::file;
  if (!t.baud.empty()) o["baud"] = t.baud;
  if (t.kind == plotter::TransportKind::serial) {
    // A failed check leaves the "line" key out and drops the reason; the transport is still
    // listed. No speed is given, so the first listed one is used, and an empty list means no line.
    if (auto line = serial_line_settings(t, std::nullopt)) o["line"] = transport::serial_line_text(*line);
  }
  return o;
}

Json warnings_json(const std::vector<plotter::PlotWarning>& warnings) {
  Json list = Json::array();
  for (const auto& w : warnings) list.push_back(plotter::json::to_json(w));
  return list;
}

}  // namespace

std::string_view across_datum(const Driver& d) {
  using plotter::OriginCorner;
  const OriginCorner corner = d.geometry.origin.corner;
  if (corner == OriginCorner::centre) return "centre";
  // The inequality is an exclusive or: the flip reverses the across direction, and a left corner
  // reverses the result once more. Lower-left, away, no flip: false != false is false, the left
  // corner makes it true, so "top". Lower-right with the same direction and no flip stays false,
  // so "bottom".
  bool value = (d.geometry.origin.across_positive == plotter::AcrossPositive::toward_operator) != d.geometry.flip_across;
  if (corner == OriginCorner::lower_left || corner == OriginCorner::upper_left) value = !value;
  return value ? "top" : "bottom";
}

Json driver_summary(const Driver& d, DriverSource source, const std::vector<plotter::PlotWarning>& warnings,
                    const std::optional<std::string>& demoted) {
  // Keep the keys and their order in step with failed_driver_summary, so that a reader of the list
  // finds the same fields in either entry; a null "problem" marks the loaded one.
  Json o;
  o["id"] = d.id;
  o["label"] = d.label;
  o["source"] = std::string(word(source));
  o["problem"] = nullptr;
  o["vendor"] = d.vendor;
  o["model"] = d.model;
  o["revision"] = d.revision;
  o["status"] = std::string(plotter::word(d.status));
  o["verified_on"] = d.verified_on;
  o["tools"] = d.capabilities.tools;
  o["flip_across"] = d.geometry.flip_across;
  o["across_datum"] = std::string(across_datum(d));
  o["cross_cut"] = d.capabilities.cross_cut;
  o["end_of_job_note"] = d.end_of_job.note;
  o["limits"] = limits_json(d.limits);
  o["send_gate"] = plotter::json::send_gate_json(plotter::calibration_gate_reason(d, false));
  o["warnings"] = warnings_json(warnings);
  Json transports = Json::array();
  for (const auto& t : d.transport) transports.push_back(transport_summary(t));
  o["transports"] = std::move(transports);
  Json setup = Json::array();
  for (const auto& s : d.setup) {
    Json step;
    step["key"] = s.key;
    step["label"] = s.label;
    step["must_be"] = s.must_be;
    step["where"] = s.where;
    step["why"] = s.why;
    step["source"] = s.source;
    setup.push_back(std::move(step));
  }
  o["setup"] = std::move(setup);
  Json conditions = Json::array();
  for (const auto& c : d.conditions) {
    Json cond;
    cond["key"] = c.key;
    cond["label"] = c.label;
    cond["owner"] = "machine";
    cond["where"] = c.where;
    cond["range"] = c.range;
    cond["source"] = c.source;
    conditions.push_back(std::move(cond));
  }
  o["conditions"] = std::move(conditions);
  o["demoted"] = demoted ? Json(*demoted) : Json(nullptr);
  return o;
}

Json failed_driver_summary(std::string_view id, std::string_view label, DriverSource source, const CommandError& problem) {
  Json o;
  o["id"] = std::string(id);
  o["label"] = std::string(label);
  o["source"] = std::string(word(source));
  o["problem"] = to_json(problem);
  // Placeholders keep a field's kind where it has an empty value: text stays "", counts 0, lists
  // []. Fields whose value would be an object or a chosen word, such as limits and status, become
  // null.
  o["vendor"] = "";
  o["model"] = "";
  o["revision"] = 0;
  o["status"] = nullptr;
  o["verified_on"] = "";
  o["tools"] = 0;
  o["flip_across"] = false;
  o["across_datum"] = nullptr;
  o["cross_cut"] = false;
  o["end_of_job_note"] = "";
  o["limits"] = nullptr;
  o["send_gate"] = nullptr;
  o["warnings"] = Json::array();
  o["transports"] = Json::array();
  o["setup"] = Json::array();
  o["conditions"] = Json::array();
  o["demoted"] = nullptr;
  return o;
}

// Checks run in the order speed, data bits, parity, stop bits and flow, and the first failure is
// returned, so one reason is reported even when several fields are wrong. The transport's kind is
// not checked here.
std::expected<transport::SerialSettings, std::string> serial_line_settings(const plotter::Transport& t,
                                                                          std::optional<std::uint32_t> speed) {
  transport::SerialSettings s;
  if (speed) {
    bool listed = std::find(t.baud.begin(), t.baud.end(), *speed) != t.baud.end();
    if (!listed) {
      return std::unexpected(
          fmt::format("{} baud is not one of the speeds this driver lists ({})", *speed, fmt::join(t.baud, ", ")));
    }
    s.baud = *speed;
  } else {
    if (t.baud.empty()) return std::unexpected(std::string("the driver lists no speed for its serial port"));
    s.baud = t.baud.front();
  }
  // Unset fields fall back to 8 data bits, no parity, 1 stop bit and no flow control; a data bits
  // value that is set must be 5 to 8.
  s.data_bits = t.data_bits ? *t.data_bits : 8;
  if (s.data_bits < 5 || s.data_bits > 8) return std::unexpected(fmt::format("data_bits = {} is not a serial setting", s.data_bits));
  const std::string parity = t.parity.value_or("none");
  if (parity == "none") {
    s.parity = transport::Parity::none;
  } else if (parity == "odd") {
    s.parity = transport::Parity::odd;
  } else if (parity == "even") {
    s.parity = transport::Parity::even;
  } else {
    return std::unexpected(fmt::format("parity = \"{}\" is not none, odd or even", parity));
  }
  s.stop_bits = t.stop_bits ? *t.stop_bits : 1;
  if (s.stop_bits != 1 && s.stop_bits != 2) return std::unexpected(fmt::format("stop_bits = {} is not 1 or 2", s.stop_bits));
  const std::string flow = t.flow.value_or("none");
  if (flow == "none") {
    s.flow = transport::Flow::none;
  } else if (flow == "xon_xoff") {
    s.flow = transport::Flow::xon_xoff;
  } else if (flow == "rts_cts") {
    s.flow = transport::Flow::rts_cts;
  } else {
    return std::unexpected(fmt::format("flow = \"{}\" is not none, xon_xoff or rts_cts", flow));
  }
  return s;
}

}  // namespace zeft::plot
