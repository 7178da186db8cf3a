/*
 * Fetches over HTTPS with libcurl, one request per hop. https_get_streamed checks the first
 * address, then lets request_once perform each hop and decides itself whether a redirect may be
 * followed. During a hop libcurl calls on_write, which passes the body of a 200 answer to the
 * caller's sink and keeps its state in a Transfer; https_get is the same road with a sink that
 * appends to a string. Errors come back as text, while an HTTP status such as 404 is a normal
 * result.
 */
#include "updater/https_get.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

namespace zeft::updater {
namespace {

bool curl_ready() {
  static std::once_flag once;
  static bool ok = false;
  // libcurl's global setup runs once per process, also when several threads ask at the same time.
  // A failure is remembered and not tried again.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
};

std::expected<UrlParts, std::string> url_parts(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
  if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(fmt::format("not a valid address: {}", url));
  }
  // A missing part gives an empty string. libcurl allocates the value, so it is copied and
  // released with curl_free.
  auto part = [&](CURLUPart which, unsigned flags) -> std::string {
    char* value = nullptr;
    if (curl_url_get(h.get(), which, &value, flags) != CURLUE_OK || !value) return {};
    std::string s(value);
    curl_free(value);
    return s;
  };
  UrlParts p{part(CURLUPART_SCHEME, 0), part(CURLUPART_HOST, 0), part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  };
  // Scheme and host ignore case, and callers compare them with ==.
  lower(p.scheme);
  lower(p.host);
  return p;
}

// The state of one request, handed to on_write through its user pointer. stop_reason holds our own
// error text when on_write ends the transfer, since libcurl would report just a failed write.
struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  std::uint64_t max_bytes = 0;
  std::optional<std::string> stop_reason;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Returning n claims the bytes as handled, so the transfer goes on and the status can still be
  // read at the end.
  if (status != 200) return n;  // redirect or error page: not the body we want
  if (!t->started) {
    t->started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t->sink->on_start) {
      // libcurl reports -1 when the server announced no length; the sink then gets nullopt.
      t->sink->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
    }
  }
  // Counted before delivery, so the piece that crosses the limit never reaches the sink: with a
  // limit of 10 and 8 received, a piece of 4 makes 12 and stops. Exactly 10 passes.
  t->received += n;
  if (t->max_bytes > 0 && t->received > t->max_bytes) {
    t->stop_reason = fmt::format("the answer is larger than {} bytes", t->max_bytes);
    // Returning a count other than n makes libcurl abort the transfer with a write error.
    return 0;
  }
  if (t->sink->on_data) {
    if (auto stop = t->sink->on_data(std::string_view(data, n))) {
      t->stop_reason = std::move(*stop);
      return 0;
    }
  }
  return n;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request, no redirects followed. Answers the status and, for a redirect,
// the address it points to.
std::expected<std::pair<long, std::string>, std::string> request_once(const std::string& url,
                                                                     const HttpsOptions& options,
                                                                     const BodySink& sink) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("the HTTPS client could not be started"));
  char error_buffer[CURL_ERROR_SIZE] = {0};
  Transfer t;
  t.curl = curl.get();
  t.sink = &sink;
  t.max_bytes = options.max_bytes;

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects stay off here so that https_get_streamed can check the host and port of each one
  // before anything is sent there.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  // Keeps libcurl from using signals for time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_s);
  // Together with the next option: the transfer is given up when it stays below 1 byte per second
  // for stall_timeout_s seconds.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_s);
  if (options.total_timeout_s > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_s);
  if (options.max_bytes > 0) {
    // Refuses early when the announced length is too large; on_write still counts, for answers
    // that announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // Our own reason goes first, because rc then holds only the write error that on_write
    // provoked.
    if (t.stop_reason) return std::unexpected(*t.stop_reason);
    if (rc == CURLE_FILESIZE_EXCEEDED) {
      return std::unexpected(fmt::format("the answer is larger than {} bytes", options.max_bytes));
    }
    std::string detail = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
    return std::unexpected(fmt::format("request to {} failed: {}", url, detail));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // libcurl does not call on_write for an empty body, so on_start is called here with size 0.
  if (status == 200 && !t.started) {  // an empty body: still a start
    t.started = true;
    if (sink.on_start) sink.on_start(std::uint64_t{0});
  }
  std::string location;
  if (is_redirect(status)) {
    char* target = nullptr;
    // libcurl resolves a relative Location against the request's address. The string belongs to
    // the handle, so it is copied before the handle is released.
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &target);
    if (target) location = target;
  }
  return std::pair{status, location};
}

}  // namespace

std::expected<long, std::string> https_get_streamed(const std::string& url, const HttpsOptions& options,
                                                    const BodySink& sink) {
  if (!curl_ready()) return std::unexpected(std::string("the HTTPS client could not be started"));
  auto first = url_parts(url);
  if (!first) return std::unexpected(first.error());
  if (first->scheme != "https") return std::unexpected(fmt::format("refusing an address that is not HTTPS: {}", url));

  std::string current = url;
  for (int hop = 0;; ++hop) {
    // The same sink serves each hop, but it sees no redirect bodies, as on_write drops everything
    // but a 200.
    auto answer = request_once(current, options, sink);
    if (!answer) return std::unexpected(answer.error());
    auto [status, location] = *answer;
    if (!is_redirect(status)) return status;
    if (location.empty()) return std::unexpected(fmt::format("{} redirected without an address", current));
    // With max_redirects at 5, five redirects are followed and the sixth is refused, so at most
    // six requests are made.
    if (hop >= options.max_redirects) return std::unexpected(fmt::format("too many redirects from {}", url));
    auto next = url_parts(location);
    if (!next) return std::unexpected(next.error());
    if (next->scheme != "https") {
      return std::unexpected(fmt::format("refusing a redirect to an address that is not HTTPS: {}", location));
    }
    // Compared with the first address and not the previous hop, so a chain cannot drift away step
    // by step.
    if (next->host != first->host || next->port != first->port) {
      return std::unexpected(fmt::format("refusing a redirect to another host: {}", location));
    }
    current = location;
  }
}

// For a status other than 200 the body stays empty and the call still succeeds, so callers must
// look at the status.
std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsOptions& options) {
  HttpsResponse response;
  BodySink sink;
  sink.on_data = [&](std::string_view piece) -> std::optional<std::string> {
    response.body.append(piece);
    return std::nullopt;
  };
  auto status = https_get_streamed(url, options, sink);
  if (!status) return std::unexpected(status.error());
  response.status = *status;
  return response;
}

}  // namespace zeft::updater
