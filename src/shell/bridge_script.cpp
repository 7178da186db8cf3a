#include "shell/bridge_script.hpp"

#include "lib/json.hpp"

namespace zeft::shell {

std::string bridge_script() {
  // The answer comes back as the JSON text {"ok", "value"}: a rejection keeps
  // its value exactly (a CommandError object or a text), which an error
  // message of the message handler could not carry.
  return R"JS((function () {
  "use strict";
  if (window.__zeftBridge) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.zeft;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var bridge = Object.freeze({
    invoke: function (name, args) {
      var message;
      try {
        message = JSON.stringify({ name: String(name), args: args === undefined || args === null ? {} : args });
      } catch (e) {
        return Promise.reject("the arguments of " + String(name) + " cannot be sent: " + String(e && e.message || e));
      }
      return post(message).then(function (text) {
        var answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.value;
      });
    }
  });
  Object.defineProperty(window, "__zeftBridge", { value: bridge, writable: false, configurable: false, enumerable: false });
})();
)JS";
}

std::string event_script(std::string_view name, std::string_view payload_json) {
  return "window.dispatchEvent(new CustomEvent(" + Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ", {detail: " +
         std::string(payload_json) + "}));";
}

std::string wrapped_answer(bool ok, std::string_view json) {
  std::string out = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  out += json;
  out += '}';
  return out;
}

}  // namespace zeft::shell
