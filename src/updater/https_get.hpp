#pragma once
// HTTPS requests of the updater, through libcurl: HTTPS only, the server's
// certificate and host name always verified, and redirects followed only to
// HTTPS addresses on the host (and port) first asked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zeft::updater {

struct HttpsOptions {
  std::filesystem::path ca_file;        // empty: the system's trusted authorities
  std::string user_agent = "ZEFT Software";
  long connect_timeout_s = 30;
  long stall_timeout_s = 60;            // give up when nothing arrives for this long
  long total_timeout_s = 0;             // 0: no overall limit (large downloads)
  std::uint64_t max_bytes = 0;          // 0: no limit; a larger body is refused
  int max_redirects = 5;
};

struct HttpsResponse {
  long status = 0;
  std::string body;  // only for successful (2xx) answers
};

// What receives a successful (HTTP 200) body while it arrives.
struct BodySink {
  // Once, before the first byte: the size the server announced, if any.
  std::function<void(std::optional<std::uint64_t> size)> on_start;
  // Each piece as it arrives; answering an error text stops the transfer with it.
  std::function<std::optional<std::string>(std::string_view piece)> on_data;
};

// GET into memory. Answers the final status; any status is an answer, only
// transport failures (TLS, DNS, refused redirect, time-out, size) are errors.
std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsOptions& options);

// GET streaming the body of an HTTP 200 answer into `sink`. Answers the final
// status; a body of another status is dropped.
std::expected<long, std::string> https_get_streamed(const std::string& url, const HttpsOptions& options,
                                                    const BodySink& sink);

}  // namespace zeft::updater
