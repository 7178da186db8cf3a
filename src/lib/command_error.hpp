#pragma once
// The rejection values shared by the whole command surface.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zeft {

// The error object of the plot commands and the driver installation:
// {"code", "message", "subject"} in that order, subject null when absent.
struct CommandError {
  std::string code;                    // "ZEFT_PLOT_" followed by capitals and underscores
  std::string message;                 // a sentence for the operator
  std::optional<std::string> subject;  // the driver id, contour, port or path concerned

  bool operator==(const CommandError&) const = default;
};

CommandError command_error(std::string_view code, std::string message);
CommandError command_error_with_subject(std::string_view code, std::string subject, std::string message);

nlohmann::ordered_json to_json(const CommandError& error);

// A coded rejection text: "CODE: message".
std::string coded_text(std::string_view code, std::string_view message);

}  // namespace zeft
