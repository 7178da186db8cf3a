/*
 * Turns the end of a print into its answer, taking WebKit's own error first and looking at the
 * output file only when there is none.
 */
#include "shell/page_print.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace zeft::shell {

std::expected<std::string, std::string> print_outcome(const PrintEnd& end) {
  auto failed = [](const std::string& reason) { return std::unexpected(std::string(print_failed_prefix) + reason); };
  if (!end.error.empty()) return failed(end.error);
  if (!end.output_file.empty()) {
    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing.
    auto size = std::filesystem::file_size(end.output_file, ec);
    if (ec) return failed(fmt::format("{} was not written ({})", end.output_file, ec.message()));
    if (size == 0) return failed(fmt::format("{} was left empty — the folder may be full or not writable", end.output_file));
  }
  return std::string("printed");
}

}  // namespace zeft::shell
