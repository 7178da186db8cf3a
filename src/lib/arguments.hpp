#pragma once
// Reading a command's arguments by key, with the bridge's refusal texts.
//
// Each reader answers the value or the whole rejection text of the call:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an
// absent key, or the JSON reader's description of the mismatch.
//
// Keys are looked up exactly as given: one-word names as they are, longer ones
// in camelCase ("driverId", "expectSha256"). Keys a command does not read are
// ignored. Read the arguments in the command's order and stop at the first
// failure, so later keys are never looked at:
//
//   auto id = call.args.text("id");
//   if (!id) return reject(id.error());
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace zeft {

// The text of a refused argument.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// The reason for an absent key.
std::string missing_key_reason(std::string_view command, std::string_view key);
// The reason when the call carried raw bytes in place of an arguments object.
std::string bytes_payload_reason(std::string_view command, std::string_view key);
// The JSON reader's description of a value that is not the expected kind,
// e.g. "invalid type: integer `5`, expected a string".
std::string invalid_type_reason(const Json& found, std::string_view expected);

class Arguments {
 public:
  // A call's arguments object. A value that is not an object reads as if
  // every key were absent.
  Arguments(std::string command, Json object);

  // A call that carried a raw byte body instead of an arguments object. Neither
  // the desktop shell's bridge nor `zeft-invoke` can carry one; this exists so
  // the refusal text is defined, and every key read from it is refused.
  static Arguments bytes_payload(std::string command);

  const std::string& command() const { return command_; }
  bool is_bytes_payload() const { return bytes_; }
  // The whole arguments object (an empty object for a bytes payload).
  const Json& object() const { return object_; }

  // The raw value under a key: present (any JSON, null included) or refused as missing.
  std::expected<Json, std::string> value(std::string_view key) const;

  // a string
  std::expected<std::string, std::string> text(std::string_view key) const;
  // true or false
  std::expected<bool, std::string> boolean(std::string_view key) const;
  // a string, null or absent (null and absent both read as none)
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // an integer that is not negative and has no fraction
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key) const;
  // an array of integers, each 0 to 4294967295
  std::expected<std::vector<std::uint32_t>, std::string> u32_list(std::string_view key) const;

  // A record read by its type's reader, which answers the value or its description
  // of the mismatch (missing field, wrong type, unknown field, ...).
  template <typename T, typename Reader>
  std::expected<T, std::string> record(std::string_view key, Reader&& reader) const {
    auto v = value(key);
    if (!v) return std::unexpected(v.error());
    std::expected<T, std::string> r = std::forward<Reader>(reader)(static_cast<const Json&>(*v));
    if (!r) return std::unexpected(invalid_args_text(key, command_, r.error()));
    return r;
  }

  // As record, but absent or null reads as none.
  template <typename T, typename Reader>
  std::expected<std::optional<T>, std::string> optional_record(std::string_view key, Reader&& reader) const {
    if (!bytes_ && (!object_.contains(key) || object_.at(key).is_null())) return std::optional<T>();
    auto r = record<T>(key, std::forward<Reader>(reader));
    if (!r) return std::unexpected(r.error());
    return std::optional<T>(std::move(*r));
  }

  // A record read through nlohmann's from_json for T (adl_serializer); the
  // library's exception text, without its "[json.exception...]" prefix, is the reason.
  template <typename T>
  std::expected<T, std::string> record(std::string_view key) const {
    return record<T>(key, [](const Json& j) -> std::expected<T, std::string> {
      try {
        return j.get<T>();
      } catch (const nlohmann::json::exception& e) {
        return std::unexpected(json_exception_reason(e));
      }
    });
  }

  // The text of a nlohmann exception without its "[json.exception.x.n] " prefix.
  static std::string json_exception_reason(const nlohmann::json::exception& e);

 private:
  Arguments(std::string command, Json object, bool bytes);

  std::string command_;
  Json object_;
  bool bytes_ = false;
};

}  // namespace zeft
