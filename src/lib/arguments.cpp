/*
 * Turns the JSON arguments of a call into C++ values, or into the full refusal text for the
 * caller. A required key goes through value(), which refuses a bytes payload or an absent key, and
 * then through a check of the JSON type before anything is converted. The reason functions write
 * only the inner part of a refusal, and invalid_args_text wraps it once with the key and command.
 * The readers are const and keep no position, so the order of reading matters only for which
 * failure is reported first.
 */
#include "lib/arguments.hpp"

#include <limits>

#include <fmt/format.h>

namespace zeft {

namespace {

// How the JSON reader names a value it did not expect.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    // dump() keeps the fraction on a whole float, so 5e9 appears as `5000000000.0` and can be told
    // from an integer.
    case Json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
    // dump() adds the quotes and escapes. The replace handler substitutes invalid UTF-8, where the
    // default one would throw while the refusal is being written.
    case Json::value_t::string: return fmt::format("string {}", v.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

// An unsigned integer no larger than `max`, or the reason it is not one.
std::expected<std::uint64_t, std::string> read_unsigned(const Json& v, std::uint64_t max, std::string_view expected) {
  // This test has to come first: is_number_integer() is also true for unsigned storage, and
  // reading 18446744073709551615 as a signed number would give -1 and refuse it.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(invalid_value_reason(v, expected));
    return n;
  }
  if (v.is_number_integer()) {  // signed storage: a negative number, or a positive one built in code
    auto n = v.get<std::int64_t>();
    // The sign is checked before the cast, because -1 would become 18446744073709551615 and pass
    // when max is the u64 limit.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return std::unexpected(invalid_value_reason(v, expected));
    return static_cast<std::uint64_t>(n);
  }
  // Floats end here even when whole: 2.0 is refused for its type, not its value.
  return std::unexpected(invalid_type_reason(v, expected));
}

}  // namespace

std::string invalid_value_reason(const Json& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

std::string invalid_type_reason(const Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

Arguments::Arguments(std::string command, Json object) : Arguments(std::move(command), std::move(object), false) {}

// The other constructor and bytes_payload() both end here. The JSON member is initialised with
// parentheses because braces can wrap the value in a one-element array.
Arguments::Arguments(std::string command, Json object, bool bytes)
    : command_(std::move(command)), object_(std::move(object)), bytes_(bytes) {
  // From here on object_ is an object, so [1, 2] becomes {} and the lookups need no type check of
  // their own.
  if (!object_.is_object()) object_ = Json::object();
}

Arguments Arguments::bytes_payload(std::string command) { return Arguments(std::move(command), Json::object(), true); }

std::string Arguments::json_exception_reason(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    // Cuts just past the first "] "; with no such mark the text stays whole. The view points into
    // the exception, so the return makes a copy.
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

std::expected<Json, std::string> Arguments::value(std::string_view key) const {
  // Tested before the lookup, since object_ is empty for a bytes payload and the caller would be
  // told of a missing key instead.
  if (bytes_) return std::unexpected(invalid_args_text(key, command_, bytes_payload_reason(command_, key)));
  auto it = object_.find(key);
  if (it == object_.end()) return std::unexpected(invalid_args_text(key, command_, missing_key_reason(command_, key)));
  return *it;
}

std::expected<std::string, std::string> Arguments::text(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(v.error());
  if (!v->is_string()) return std::unexpected(invalid_args_text(key, command_, invalid_type_reason(*v, "a string")));
  return v->get<std::string>();
}

std::expected<bool, std::string> Arguments::boolean(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(v.error());
  if (!v->is_boolean()) return std::unexpected(invalid_args_text(key, command_, invalid_type_reason(*v, "a boolean")));
  return v->get<bool>();
}

std::expected<std::optional<std::string>, std::string> Arguments::optional_text(std::string_view key) const {
  // Looks the key up itself because value() reports an absent key as an error, which here means
  // none. A bytes payload is still refused.
  if (bytes_) return std::unexpected(invalid_args_text(key, command_, bytes_payload_reason(command_, key)));
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return std::unexpected(invalid_args_text(key, command_, invalid_type_reason(*it, "a string")));
  }
  return std::optional<std::string>(it->get<std::string>());
}

std::expected<std::uint64_t, std::string> Arguments::unsigned_integer(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(v.error());
  auto n = read_unsigned(*v, std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!n) return std::unexpected(invalid_args_text(key, command_, n.error()));
  return *n;
}

std::expected<std::vector<std::uint32_t>, std::string> Arguments::u32_list(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(v.error());
  if (!v->is_array()) return std::unexpected(invalid_args_text(key, command_, invalid_type_reason(*v, "a sequence")));
  std::vector<std::uint32_t> out;
  out.reserve(v->size());
  for (const auto& element : *v) {
    auto n = read_unsigned(element, std::numeric_limits<std::uint32_t>::max(), "u32");
    // The first bad element refuses the whole list. The text shows its value but not its position:
    // [1, -2] gives "integer `-2`".
    if (!n) return std::unexpected(invalid_args_text(key, command_, n.error()));
    // Loses nothing, as read_unsigned has already capped the number at 4294967295.
    out.push_back(static_cast<std::uint32_t>(*n));
  }
  return out;
}

}  // namespace zeft
