/*
 * Turns driver text into an installed file in three stages: parse and check the id, write a
 * temporary file beside the target, then rename it over the target. A failure up to the rename
 * returns an error; afterwards the driver is in place, so trouble with the folder flush or the
 * source marker is only logged.
 */
#include "plot/install_driver.hpp"

#include <system_error>

#include <fmt/format.h>

#include "driver/parse_driver.hpp"
#include "lib/log.hpp"
#include "lib/utf8.hpp"
#include "plot/driver_catalogue.hpp"
#include "plot/driver_files.hpp"
#include "plot/plot_codes.hpp"

namespace zeft::plot {
namespace fs = std::filesystem;

std::expected<Json, CommandError> install_driver(const AppHandle& app, std::string_view toml, bool trusted,
                                                 const FileSync& sync) {
  auto parsed = plotter::parse_driver(toml);
  if (!parsed) return std::unexpected(plot_error_code(parsed.error()));
  const std::string id = parsed->driver.id;
  // The id becomes part of three file names below, so an id such as `../x` has to be refused
  // before a path is built.
  if (!is_usable_driver_id(id)) return std::unexpected(unusable_driver_id(id));

  auto dir = app.installed_driver_dir();
  if (!dir) return std::unexpected(dir.error());
  const fs::path target = *dir / (id + ".toml");
  fs::path tmp = target;
  tmp += ".tmp";
  const fs::path marker = source_marker_path(*dir, id);

  // Serves a failed write and a failed rename alike; the cleanup error is dropped so the caller
  // sees the first cause.
  auto fail_write = [&](const std::string& error) -> std::unexpected<CommandError> {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return std::unexpected(
        command_error(code_unknown, fmt::format("the driver could not be written to {}: {}", path_text(target), error)));
  };

  // Written whole first, so the rename is the only step that replaces a file.
  if (auto w = write_file_synced(tmp, toml, sync); !w) return fail_write(w.error());
  if (!trusted) {
    std::error_code ec;
    fs::remove(marker, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return std::unexpected(command_error(
          code_unknown, fmt::format("the old source marker of `{}` could not be removed, so nothing was installed: {}",
                                    id, ec.message())));
    }
  }
  {
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) return fail_write(ec.message());
  }
  if (auto d = sync_folder(*dir, sync); !d) {
    log::warn(log_target, "plot: {} installed but its folder could not be flushed to the disk — {}", id, d.error());
  }
  // Written after the rename, so stopping in between cannot leave a new marker beside the old
  // text.
  if (trusted) {
    if (auto m = write_file_replacing(marker, "zeft", sync); !m) {
      log::warn(log_target, "plot: {} installed but its source marker did not — {}", id, m.error());
    }
  }
  log::info(log_target, "plot: installed driver {} revision {} ({})", id, parsed->driver.revision,
            trusted ? "from ZEFT" : "from this computer");

  // A newer shipped copy can win here: installing revision 4 over a shipped 5 answers 5.
  return find_installed_summary(load_driver_catalogue(app), id);
}

}  // namespace zeft::plot
