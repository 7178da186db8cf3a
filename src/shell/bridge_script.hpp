#pragma once
// The script the shell injects into the page before any of the page's own
// scripts: window.__zeftBridge.invoke(name, args) posts {name, args} through
// the script message handler "zeft" and settles with the answer.
#include <string>
#include <string_view>

namespace zeft::shell {

inline constexpr std::string_view message_handler_name = "zeft";

std::string bridge_script();

// The script that raises one event on the page:
// window.dispatchEvent(new CustomEvent(name, {detail: payload})).
std::string event_script(std::string_view name, std::string_view payload_json);

// What the handler returns to the page for one answer: {"ok": bool, "value": ...}.
std::string wrapped_answer(bool ok, std::string_view json);

}  // namespace zeft::shell
