#pragma once
// The driver catalogue: every machine description this computer can cut with,
// built afresh from disk by each command that needs it. Shipped descriptions
// come first, installed copies replace their shipped twin or follow them, and
// the shop's calibration records are laid over the result.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "lib/app_handle.hpp"
#include "lib/command_error.hpp"
#include "lib/json.hpp"
#include "plot/driver_summary.hpp"

namespace zeft::plot {

struct DriverCatalogueEntry {
  std::string id;     // the declared id; for a file that did not load, its name without extension
  std::string label;  // the driver's label; for a file that did not load, its file name
  DriverSource source = DriverSource::bundled;
  std::optional<plotter::Driver> driver;  // none when the file did not load
  std::optional<CommandError> problem;    // why it did not load
  std::vector<plotter::PlotWarning> warnings;
  std::optional<std::string> demoted;

  Json summary() const;
};

using DriverCatalogue = std::vector<DriverCatalogueEntry>;

struct CatalogueOptions {
  // The one id whose calibration record is not laid over it: calibrating a
  // driver measures it against what its file describes.
  std::optional<std::string> without_calibration_of;
};

// One step of a folder listing: the next entry's path, an error for an entry
// that could not be read, or nothing once the listing is over.
using NextListedEntry = std::function<std::optional<std::expected<std::filesystem::path, std::error_code>>()>;

// The driver files of a folder listing in file-path order: "*.toml" but not
// "*.calibration.toml". An entry that could not be read is skipped and the
// listing goes on.
std::vector<std::filesystem::path> driver_file_paths(const NextListedEntry& next);

// The entries of one folder in file-path order, each with `source`. A folder
// that cannot be listed gives none.
DriverCatalogue load_driver_dir(const std::filesystem::path& dir, DriverSource source);

// Never fails: trouble becomes a log line, an entry's problem or a warning.
DriverCatalogue load_driver_catalogue(const AppHandle& app, const CatalogueOptions& options = {});

// The summary of the first entry with `id`, or ZEFT_PLOT_UNKNOWN
// "`{id}` was written but did not come back in the listing".
std::expected<Json, CommandError> find_installed_summary(const DriverCatalogue& catalogue, std::string_view id);

struct ResolvedDriver {
  plotter::Driver driver;
  std::vector<plotter::PlotWarning> warnings;  // the catalogue entry's
};

// The first entry with `id` in catalogue order: its driver, its stored problem,
// or ZEFT_PLOT_NO_DRIVER.
std::expected<ResolvedDriver, CommandError> find_driver(const DriverCatalogue& catalogue, std::string_view id);
std::expected<ResolvedDriver, CommandError> resolve_driver(const AppHandle& app, std::string_view id,
                                                           const CatalogueOptions& options = {});

}  // namespace zeft::plot
