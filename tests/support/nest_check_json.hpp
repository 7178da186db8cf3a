#pragma once
// nest_check's inputs from the JSON of a nest_parts or place_parts call: the
// request's numbers as sent (double precision), the reply as written.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "nest_check.hpp"

namespace nest_check {

// The object form of a NestRequest or PlaceRequest.
std::expected<Request, std::string> request_from_json(const nlohmann::ordered_json& request);
// A NestReply or PlaceReply.
std::expected<Reply, std::string> reply_from_json(const nlohmann::ordered_json& reply);

}  // namespace nest_check
