/*
 * Builds the list of cutting machines from two folders and looks drivers up in it. Shipped files
 * are read first; installed files are then given a source, judged against their shipped twin and
 * merged in, and calibration records are applied last, to whichever copy won. The order matters:
 * judging needs the twin still in the list, and calibration needs the final copy. A file that
 * fails to load stays in the list as an entry with a problem, so a lookup can say why. Nothing is
 * cached, so resolving an id through the app reads the disk again.
 */
#include "plot/driver_catalogue.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "driver/calibration.hpp"
#include "driver/parse_driver.hpp"
#include "lib/log.hpp"
#include "lib/utf8.hpp"
#include "plot/driver_files.hpp"
#include "plot/plot_codes.hpp"

namespace zeft::plot {
namespace fs = std::filesystem;
using plotter::Driver;
using plotter::DriverStatus;
using plotter::PlotWarning;
using plotter::PlotWarningCode;

Json DriverCatalogueEntry::summary() const {
  if (driver) return driver_summary(*driver, source, warnings, demoted);
  return failed_driver_summary(id, label, source, problem.value_or(command_error(code_driver_invalid, "")));
}

namespace {

// Relies on `utf8_lossy` replacing bad bytes: text that comes back unchanged had none.
bool is_valid_utf8(std::string_view bytes) { return utf8_lossy(bytes) == bytes; }

// A catalogue note about the driver `id` (calibration, unproved copy).
PlotWarning catalogue_warning(const std::string& id, std::string message) {
  return PlotWarning{PlotWarningCode::INFERRED_FIELD, std::move(message), id};
}

// Gives an entry whatever happens. Id and label are first taken from the file name, so an
// unreadable or unparsable file can still be listed, and are replaced once the file has parsed.
// The result has either a `driver` or a `problem`.
DriverCatalogueEntry entry_from_file(const fs::path& path, DriverSource source) {
  DriverCatalogueEntry e;
  e.source = source;
  const std::string name = path.filename().native();
  const std::string stem = path.stem().native();
  e.id = (!stem.empty() && is_valid_utf8(stem)) ? stem : "driver";
  e.label = is_valid_utf8(name) ? name : "driver.toml";
  auto text = read_file_text(path);
  if (!text) {
    e.problem = command_error(code_driver_invalid, fmt::format("the file could not be read: {}", text.error()));
    return e;
  }
  auto parsed = plotter::parse_driver(*text);
  if (!parsed) {
    e.problem = plot_error_code(parsed.error());
    return e;
  }
  // A declared id is what every other file of the driver is named after; one
  // outside the install rule could name a path anywhere, so it is not loaded.
  if (!is_usable_driver_id(parsed->driver.id)) {
    // The refused id is kept for display and lookup. `driver` stays empty, which keeps the later
    // steps from judging or calibrating the entry.
    e.id = parsed->driver.id;
    e.problem = unusable_driver_id(parsed->driver.id);
    return e;
  }
  // Id and label are copied out before the driver is moved from.
  e.id = parsed->driver.id;
  e.label = parsed->driver.label;
  e.driver = std::move(parsed->driver);
  e.warnings = std::move(parsed->warnings);
  return e;
}

// The first difference-collecting comparison of an installed copy with its
// shipped twin, in the order the demotion sentence names them.
std::vector<std::string> differences(const Driver& copy, const Driver& shipped) {
  // Geometry and limits are what count. A copy that differs just in revision, label or status
  // gives an empty list and is not demoted.
  std::vector<std::string> names;
  const auto& a = copy.geometry;
  const auto& b = shipped.geometry;
  if (a.plu_per_inch != b.plu_per_inch) names.push_back("geometry.plu_per_inch");
  if (a.feed_axis != b.feed_axis) names.push_back("geometry.feed_axis");
  if (a.flip_across != b.flip_across) names.push_back("geometry.flip_across");
  if (a.origin != b.origin) names.push_back("geometry.origin");
  if (copy.limits != shipped.limits) names.push_back("[limits]");
  return names;
}

// The pointer goes into `catalogue`, so it must not be used after the list grows or the entry is
// replaced. A bundled file that did not load is no twin.
const DriverCatalogueEntry* shipped_twin(const DriverCatalogue& catalogue, const std::string& id) {
  for (const auto& e : catalogue) {
    if (e.source == DriverSource::bundled && e.driver && e.id == id) return &e;
  }
  return nullptr;
}

DriverSource marker_source(const fs::path& dir, const std::string& id) {
  // Checked before the id becomes part of a path. An id outside the rule counts as `shop` without
  // touching the disk.
  if (!is_usable_driver_id(id)) return DriverSource::shop;
  auto text = read_file_text(source_marker_path(dir, id));
  if (!text) return DriverSource::shop;
  std::string_view t = *text;
  const char* blanks = " \t\r\n\f\v";
  auto first = t.find_first_not_of(blanks);
  if (first == std::string_view::npos) return DriverSource::shop;
  // Trims both ends: for a space, `zeft` and a newline, the first kept position is 1 and the last
  // is 4, so the length is 4 - 1 + 1 = 4. A blank text has already returned, so the second search
  // finds something.
  t = t.substr(first, t.find_last_not_of(blanks) - first + 1);
  return t == "zeft" ? DriverSource::zeft : DriverSource::shop;
}

// Rules for one loaded installed entry; false when it is dropped.
bool judge_installed(DriverCatalogueEntry& e, const DriverCatalogue& catalogue) {
  // The caller must have checked that the entry loaded.
  Driver& d = *e.driver;
  const DriverCatalogueEntry* twin = shipped_twin(catalogue, e.id);
  // A strictly lower revision drops the copy; an equal one stays. The rule covers copies marked
  // `zeft`, so a shop copy with a lower revision still replaces its twin.
  if (e.source == DriverSource::zeft && twin && twin->driver->revision > d.revision) {
    log::info(log_target,
              "plot: {} revision {} from the catalogue is older than the bundled revision {} — the bundled one is used",
              e.id, d.revision, twin->driver->revision);
    return false;
  }
  // Kept before the rules below overwrite the status, so the demotion sentence can quote what the
  // file said.
  const DriverStatus declared = d.status;
  if (e.source == DriverSource::shop && (d.status == DriverStatus::verified || d.status == DriverStatus::calibrated)) {
    d.status = DriverStatus::untested;
    log::warn(log_target,
              "plot: {} came from this computer rather than from ZEFT, so what it says about having been proved is "
              "not taken — cut the calibration figure to prove it",
              e.id);
    e.warnings.push_back(catalogue_warning(
        e.id,
        "this driver file came from this computer rather than from ZEFT, so what it says about having been proved "
        "is not taken. Cut the calibration figure and measure it, and this machine may cut."));
  }
  if (twin) {
    auto names = differences(d, *twin->driver);
    if (!names.empty()) {
      d.status = DriverStatus::untested;
      // Cleared with the status, so the entry does not show a verification date beside `untested`.
      d.verified_on.clear();
      e.demoted = fmt::format(
          "This copy of `{}` differs from the one shipped with the app in {}. It is treated as `untested` (it said "
          "`{}`) and its setup checklist is shown again — only the shipped copy can claim a bench session.",
          e.id, fmt::join(names, ", "), plotter::word(declared));
      log::warn(log_target, "plot: {}", *e.demoted);
    }
  }
  return true;
}

// Takes over the slot of the first entry with the same id, so a replaced machine keeps its
// position; a new id goes to the end.
void merge(DriverCatalogue& catalogue, DriverCatalogueEntry e) {
  for (auto& existing : catalogue) {
    if (existing.id == e.id) {
      existing = std::move(e);
      return;
    }
  }
  catalogue.push_back(std::move(e));
}

void lay_calibration(DriverCatalogueEntry& e, const fs::path& dir) {
  const fs::path path = calibration_file_path(dir, e.id);
  auto text = read_file_text(path);
  // A file that cannot be read counts as no calibration and leaves no note.
  if (!text) return;
  auto record = plotter::read_calibration_toml(*text);
  std::optional<std::string> unreadable;
  if (!record) {
    unreadable = fmt::format("this calibration file could not be read: {}", record.error());
  } else {
    unreadable = plotter::unknown_calibration_schema(*record);
  }
  if (unreadable) {
    log::warn(log_target, "plot: {} — {}", path_text(path), *unreadable);
    e.warnings.push_back(catalogue_warning(e.id, "this machine's calibration could not be read: " + *unreadable));
    return;
  }
  // Works on a copy, so a refused record leaves the entry's own driver as it was.
  Driver calibrated = *e.driver;
  auto notes = plotter::apply_calibration(calibrated, *record);
  if (!notes) {
    log::warn(log_target, "plot: {}'s calibration was not applied — {}", e.id, notes.error());
    e.warnings.push_back(catalogue_warning(e.id, "this machine's calibration no longer applies: " + notes.error()));
    return;
  }
  if (notes->empty()) {
    log::info(log_target, "plot: {} is calibrated by this shop", e.id);
  } else {
    log::info(log_target, "plot: {} is calibrated by this shop — {}", e.id, fmt::join(*notes, " "));
  }
  e.driver = std::move(calibrated);
  // The demotion text says the copy is treated as `untested`, which no longer holds once a
  // calibration has been applied.
  e.demoted.reset();
}

}  // namespace

std::vector<fs::path> driver_file_paths(const NextListedEntry& next) {
  std::vector<fs::path> paths;
  // A step has three outcomes: an empty optional ends the loop, an error skips one entry, and a
  // path is tested by its name.
  while (auto listed = next()) {
    if (!*listed) continue;
    const fs::path& p = **listed;
    const std::string name = p.filename().native();
    // The comparison is case-sensitive, so `beta.TOML` is left out.
    if (p.extension().native() != ".toml") continue;
    if (name.size() >= 17 && name.ends_with(".calibration.toml")) continue;
    paths.push_back(p);
  }
  // Directory order is unspecified. Sorting fixes it, and with it which of two files declaring the
  // same id comes first in a lookup.
  std::sort(paths.begin(), paths.end());
  return paths;
}

DriverCatalogue load_driver_dir(const fs::path& dir, DriverSource source) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return {};
  const fs::directory_iterator end;
  bool started = false;
  int failures_in_a_row = 0;
  auto next = [&]() -> std::optional<std::expected<fs::path, std::error_code>> {
    // The step forward waits until the next call, so the first call returns the entry the iterator
    // was opened on.
    if (started) {
      std::error_code step;
      it.increment(step);
      // Up to 64 failures in a row are handed back as errors for the caller to skip; the 65th ends
      // the listing. A successful step resets the count.
      if (step) {
        // A listing that keeps failing without moving on is over.
        if (it == end || ++failures_in_a_row > 64) return std::nullopt;
        return std::unexpected(step);
      }
    }
    started = true;
    failures_in_a_row = 0;
    if (it == end) return std::nullopt;
    return it->path();
  };
  DriverCatalogue out;
  for (const auto& p : driver_file_paths(next)) out.push_back(entry_from_file(p, source));
  return out;
}

DriverCatalogue load_driver_catalogue(const AppHandle& app, const CatalogueOptions& options) {
  DriverCatalogue catalogue;
  auto shipped = app.resource_path("drivers");
  bool found = false;
  if (!shipped) {
    log::warn(log_target, "plot: the resource directory could not be resolved: {}", shipped.error());
  } else {
    std::error_code ec;
    if (!fs::is_directory(*shipped, ec)) {
      log::warn(log_target, "plot: no bundled driver directory at {}", path_text(*shipped));
    } else {
      found = true;
    }
  }
  if (found) {
    catalogue = load_driver_dir(*shipped, DriverSource::bundled);
  } else {
    log::error(log_target, "plot: no bundled drivers found. A build with no driver files can measure a job and cut nothing.");
  }

  auto data = app.data_dir();
  if (!data) return catalogue;
  const fs::path installed = *data / "drivers";
  std::error_code ec;
  // Calibration records live in this folder too, so without it there is nothing to lay over the
  // shipped list.
  if (!fs::is_directory(installed, ec)) return catalogue;

  // `shop` is provisional here; the marker file beside the driver decides the source.
  for (auto& e : load_driver_dir(installed, DriverSource::shop)) {
    e.source = marker_source(installed, e.id);
    if (!e.driver) {
      // Appended rather than merged, so a broken installed file does not push out a shipped driver
      // that works.
      catalogue.push_back(std::move(e));
      continue;
    }
    if (!judge_installed(e, catalogue)) continue;
    merge(catalogue, std::move(e));
  }

  // Covers shipped entries as well: their records are also looked up in the installed folder.
  for (auto& e : catalogue) {
    if (!e.driver) continue;
    if (options.without_calibration_of && *options.without_calibration_of == e.id) continue;
    lay_calibration(e, installed);
  }
  return catalogue;
}

std::expected<Json, CommandError> find_installed_summary(const DriverCatalogue& catalogue, std::string_view id) {
  for (const auto& e : catalogue) {
    // A failed entry counts as found; its summary carries the problem.
    if (e.id == id) return e.summary();
  }
  return std::unexpected(
      command_error(code_unknown, fmt::format("`{}` was written but did not come back in the listing", id)));
}

std::expected<ResolvedDriver, CommandError> find_driver(const DriverCatalogue& catalogue, std::string_view id) {
  for (const auto& e : catalogue) {
    // The first entry with the id settles the answer, even when it failed to load and a later one
    // did not.
    if (e.id != id) continue;
    // Driver and warnings are copied, so the result outlives the catalogue. `resolve_driver`
    // depends on this, because its catalogue is a temporary.
    if (e.driver) return ResolvedDriver{*e.driver, e.warnings};
    if (e.problem) return std::unexpected(*e.problem);
    return std::unexpected(command_error_with_subject(code_no_driver, std::string(id),
                                                      fmt::format("`{}` is installed but did not load", id)));
  }
  return std::unexpected(command_error_with_subject(
      code_no_driver, std::string(id),
      fmt::format("no cutting device called `{}` is installed on this computer. Choose the machine again in the Plot "
                  "dialog.",
                  id)));
}

std::expected<ResolvedDriver, CommandError> resolve_driver(const AppHandle& app, std::string_view id,
                                                           const CatalogueOptions& options) {
  return find_driver(load_driver_catalogue(app, options), id);
}

}  // namespace zeft::plot
