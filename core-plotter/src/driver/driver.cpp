/*
 * Turns the driver description's enum values into fixed text and holds the lists of confidence
 * paths. Overloads of word and display_name are picked by argument type; end_step_text builds on
 * display_name and adds the one field that belongs to the step's kind. Nothing here changes state
 * after the path lists are built on first use.
 */
#include "driver/driver.hpp"

#include <fmt/format.h>

#include "driver/quoted_text.hpp"

namespace zeft::plotter {

// The view points at a string literal, so it stays valid for the whole run; the same holds for the
// other overloads.
std::string_view word(DriverStatus v) {
  switch (v) {
    case DriverStatus::verified: return "verified";
    case DriverStatus::calibrated: return "calibrated";
    case DriverStatus::untested: return "untested";
    case DriverStatus::standard: return "standard";
    case DriverStatus::experimental: return "experimental";
  }
  // Reached only by a value that is none of the enumerators. With no default label in the switch,
  // a compiler can warn when a new enumerator lacks a case.
  return "";
}

std::string_view display_name(DriverStatus v) {
  switch (v) {
    case DriverStatus::verified: return "Verified";
    case DriverStatus::calibrated: return "Calibrated";
    case DriverStatus::untested: return "Untested";
    case DriverStatus::standard: return "Standard";
    case DriverStatus::experimental: return "Experimental";
  }
  return "";
}

std::string_view word(ConfidenceLevel v) {
  switch (v) {
    case ConfidenceLevel::vendor: return "vendor";
    case ConfidenceLevel::measured: return "measured";
    case ConfidenceLevel::inferred: return "inferred";
    case ConfidenceLevel::unknown: return "unknown";
  }
  return "";
}

std::string_view display_name(ConfidenceLevel v) {
  switch (v) {
    case ConfidenceLevel::vendor: return "Vendor";
    case ConfidenceLevel::measured: return "Measured";
    case ConfidenceLevel::inferred: return "Inferred";
    case ConfidenceLevel::unknown: return "Unknown";
  }
  return "";
}

std::string_view word(TransportKind v) {
  switch (v) {
    case TransportKind::tcp_raw: return "tcp_raw";
    case TransportKind::usb_print: return "usb_print";
    case TransportKind::serial: return "serial";
    case TransportKind::file: return "file";
  }
  return "";
}

// These names are spelled out by hand, not derived from word, so a new kind needs an entry in both
// functions.
std::string_view display_name(TransportKind v) {
  switch (v) {
    case TransportKind::tcp_raw: return "TcpRaw";
    case TransportKind::usb_print: return "UsbPrint";
    case TransportKind::serial: return "Serial";
    case TransportKind::file: return "File";
  }
  return "";
}

// A two-way choice: whatever is not `x` reads as "y", so a third enumerator would silently take
// that name. The other conditional overloads behave alike.
std::string_view word(FeedAxis v) { return v == FeedAxis::x ? "x" : "y"; }
std::string_view display_name(FeedAxis v) { return v == FeedAxis::x ? "X" : "Y"; }

// Corner words use hyphens where the enumerators have underscores, unlike the transport and end
// step words.
std::string_view word(OriginCorner v) {
  switch (v) {
    case OriginCorner::lower_left: return "lower-left";
    case OriginCorner::lower_right: return "lower-right";
    case OriginCorner::centre: return "centre";
    case OriginCorner::upper_left: return "upper-left";
    case OriginCorner::upper_right: return "upper-right";
  }
  return "";
}

std::string_view word(AcrossPositive v) {
  return v == AcrossPositive::away ? "away" : "toward-operator";
}

std::string_view word(Dialect v) { return v == Dialect::hpgl ? "hpgl" : "dmpl"; }

std::string_view word(Emulation v) {
  return v == Emulation::summa_hpgl ? "summa-hpgl" : "summa-dmpl";
}

std::string_view word(EndOfJobOwner v) { return v == EndOfJobOwner::host ? "host" : "machine"; }

std::string_view word(EndStepKind v) {
  switch (v) {
    case EndStepKind::lift_tool: return "lift_tool";
    case EndStepKind::home_carriage: return "home_carriage";
    case EndStepKind::return_origin: return "return_origin";
    case EndStepKind::park_at_job_end: return "park_at_job_end";
    case EndStepKind::advance_media: return "advance_media";
    case EndStepKind::park_tool: return "park_tool";
    case EndStepKind::set_origin: return "set_origin";
    case EndStepKind::separator: return "separator";
    case EndStepKind::machine_owned: return "machine_owned";
  }
  return "";
}

// Also supplies the leading name in end_step_text, so a change here alters those messages too.
std::string_view display_name(EndStepKind v) {
  switch (v) {
    case EndStepKind::lift_tool: return "LiftTool";
    case EndStepKind::home_carriage: return "HomeCarriage";
    case EndStepKind::return_origin: return "ReturnOrigin";
    case EndStepKind::park_at_job_end: return "ParkAtJobEnd";
    case EndStepKind::advance_media: return "AdvanceMedia";
    case EndStepKind::park_tool: return "ParkTool";
    case EndStepKind::set_origin: return "SetOrigin";
    case EndStepKind::separator: return "Separator";
    case EndStepKind::machine_owned: return "MachineOwned";
  }
  return "";
}

namespace {

// With "{}" and no precision, fmt writes the shortest decimal that reads back as the same double,
// so 0.1 prints as "0.1" without trailing digits.
std::string shortest(double v) { return fmt::format("{}", v); }

}  // namespace

std::string end_step_text(const EndStep& step) {
  std::string name(display_name(step.step));
  switch (step.step) {
    case EndStepKind::advance_media:
      // For the setting kind the number in `step.inches.inches` is ignored, as the distance is not
      // held in the step.
      if (step.inches.kind == Advance::Kind::setting) return name + " { inches: Setting(Shop) }";
      return name + " { inches: Inches(" + shortest(step.inches.inches) + ") }";
    // Both kinds carry their text in `command`, so only the name in front differs.
    case EndStepKind::set_origin:
    case EndStepKind::separator:
      return name + " { command: " + quoted_text(step.command) + " }";
    case EndStepKind::machine_owned:
      return name + " { note: " + quoted_text(step.note) + " }";
    // Kinds without a field print as the bare name. A new kind that carries data would also land
    // here and lose it unless it gets its own case.
    default:
      return name;
  }
}

const std::vector<std::string>& confidence_paths() {
  // Built once on the first call, with initialisation that is safe across threads; the returned
  // reference stays valid until the program's static objects are destroyed.
  static const std::vector<std::string> paths = {
      "geometry.plu_per_inch",        "geometry.feed_axis",
      "geometry.flip_across",         "geometry.origin.corner",
      "geometry.origin.across_positive", "limits.max_across_in",
      "limits.max_feed_in",           "limits.guaranteed_across_in",
      "limits.page_length_default_in"};
  return paths;
}

// A subset of confidence_paths in the same relative order, kept by hand. It leaves out
// `geometry.origin.across_positive`, `limits.guaranteed_across_in` and
// `limits.page_length_default_in`; a path renamed in one list must be renamed in the other.
const std::vector<std::string>& critical_confidence_paths() {
  static const std::vector<std::string> paths = {
      "geometry.plu_per_inch",  "geometry.feed_axis", "geometry.flip_across",
      "geometry.origin.corner", "limits.max_across_in", "limits.max_feed_in"};
  return paths;
}

}  // namespace zeft::plotter
