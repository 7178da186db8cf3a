#pragma once
// Command calls as text: the desktop bridge's message {"name", "args"} and the
// argument text zeft-invoke takes. Both are parsed in time linear in their
// size (plot_json/json_dom.hpp), and refused unread above 64 MiB, so that no
// page or caller can hold the window's main thread with a huge message.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace zeft {

inline constexpr std::size_t max_arguments_text_bytes = std::size_t{64} * 1024 * 1024;

// "the arguments of {command} are larger than 64 MiB"
std::string arguments_too_large_text(std::string_view command);

// An argument text, refused above 64 MiB before it is read; a syntax error is
// the JSON library's description.
std::expected<Json, std::string> parse_arguments_text(std::string_view command, std::string_view text);

struct BridgeCall {
  std::string name;
  Json args;  // an empty object when the message has none
};

// The bridge's message. Above 64 MiB it is refused without parsing more than
// its start (where the command's name stands) with the too-large text; a text
// that is not an object with a string "name" is "the bridge message is not a
// command call".
std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view text);

}  // namespace zeft
