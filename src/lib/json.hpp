#pragma once
// The JSON value of the command surface: arguments, replies, rejections and
// event payloads. Ordered, because several replies promise their key order.
#include <nlohmann/json.hpp>

namespace zeft {

using Json = nlohmann::ordered_json;

}  // namespace zeft
