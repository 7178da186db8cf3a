/*
 * Turns bridge messages and argument texts into JSON values or a refusal text. The size check
 * comes first in both entry points, so no value tree is built for an oversized text. For an
 * oversized bridge message NameProbe runs a streaming parse that stops at the name, just to word
 * the refusal; texts within the limit go to the linear parser.
 */
#include "lib/json_text.hpp"

#include <optional>

#include <fmt/format.h>

#include "plot_json/json_dom.hpp"

namespace zeft {

namespace {

constexpr std::string_view not_a_call = "the bridge message is not a command call";

// Reads a message only up to its top-level "name" (the bridge writes it
// first) and stops there, or at "args" when the name comes later.
class NameProbe {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(number_integer_t) { return value(); }
  bool number_unsigned(number_unsigned_t) { return value(); }
  bool number_float(number_float_t, const string_t&) { return value(); }
  bool binary(binary_t&) { return value(); }
  bool string(string_t& s) {
    // For {"name":"a","args":...} the key set at_name_ at depth 1, so "a" is stored and false ends
    // the parse. A "name" inside a nested object sits deeper and is passed over.
    if (depth_ == 1 && at_name_) {
      name = s;
      return false;
    }
    return value();
  }
  bool start_object(std::size_t) { return open(); }
  bool start_array(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    at_name_ = depth_ == 1 && k == "name";
    return !(depth_ == 1 && k == "args");
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<std::string> name;

 private:
  bool value() {
    at_name_ = false;
    return true;
  }
  bool open() {
    at_name_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool at_name_ = false;
};

}  // namespace

std::string arguments_too_large_text(std::string_view command) {
  return fmt::format("the arguments of {} are larger than 64 MiB", command);
}

std::expected<Json, std::string> parse_arguments_text(std::string_view command, std::string_view text) {
  if (text.size() > max_arguments_text_bytes) return std::unexpected(arguments_too_large_text(command));
  std::string error;
  auto value = plotter::json::parse_linear<Json>(text, &error);
  if (!value) {
    // The library's description without its "[json.exception...] " prefix.
    std::string_view what = error;
    if (what.starts_with("[json.exception.")) {
      if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::unexpected(std::string(what));
  }
  return std::move(*value);
}

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view text) {
  if (text.size() > max_arguments_text_bytes) {
    NameProbe probe;
    (void)Json::sax_parse(text.begin(), text.end(), &probe);
    // The name is still empty when "args" came first or the syntax broke before it; the refusal
    // then speaks of "the command".
    return std::unexpected(arguments_too_large_text(probe.name.value_or("the command")));
  }
  // No error string is passed: a syntax error gets the same refusal as a wrong shape.
  auto call = plotter::json::parse_linear<Json>(text);
  if (!call || !call->is_object()) return std::unexpected(std::string(not_a_call));
  auto name = call->find("name");
  if (name == call->end() || !name->is_string()) return std::unexpected(std::string(not_a_call));
  BridgeCall out{name->get<std::string>(), Json::object()};
  // The value is taken whatever its JSON type, so "args":null stays null; the empty object stands
  // in for a missing key.
  if (auto args = call->find("args"); args != call->end()) out.args = std::move(*args);
  return out;
}

}  // namespace zeft
