/*
 * Builds the rejection values and writes them either as a JSON object or as a single line of text.
 */
#include "lib/command_error.hpp"

#include <fmt/format.h>

namespace zeft {

CommandError command_error(std::string_view code, std::string message) {
  return CommandError{std::string(code), std::move(message), std::nullopt};
}

CommandError command_error_with_subject(std::string_view code, std::string subject, std::string message) {
  return CommandError{std::string(code), std::move(message), std::move(subject)};
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the output.
nlohmann::ordered_json to_json(const CommandError& error) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = error.code;
  out["message"] = error.message;
  // Both branches are wrapped because the conditional needs one common type.
  out["subject"] = error.subject ? nlohmann::ordered_json(*error.subject) : nlohmann::ordered_json(nullptr);
  return out;
}

std::string coded_text(std::string_view code, std::string_view message) {
  return fmt::format("{}: {}", code, message);
}

}  // namespace zeft
