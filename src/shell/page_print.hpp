#pragma once
// What the page hears of a print once WebKit has finished it: "printed", or
// the rejection "printing failed: {reason}" when WebKit said it failed, or
// when a print to a file left the file missing or empty (a full or
// unwritable folder does that without a word from the print system).
#include <expected>
#include <string>

namespace zeft::shell {

struct PrintEnd {
  std::string error;        // WebKit's reason for a failed print; empty when it reported none
  std::string output_file;  // the file a print to a file wrote; empty for a printer
};

// The prefix of every rejection of a print that failed.
inline constexpr std::string_view print_failed_prefix = "printing failed: ";

std::expected<std::string, std::string> print_outcome(const PrintEnd& end);

}  // namespace zeft::shell
