/*
 * Answers page requests for the program's own scheme out of the embedded user interface.
 * Registration gives WebKit a callback and a bare pointer to the application context. For each
 * request the callback checks the address, looks the path up in the context's assets and hands the
 * result to one function that builds the response. Refusals and damaged files go through that same
 * function, so they carry a content security policy too.
 */
#include "shell/uri_scheme.hpp"

#include <string>

#include "lib/log.hpp"

namespace zeft::shell {

namespace {

void respond(WebKitURISchemeRequest* request, int status, std::string_view mime, std::string body,
             const std::string& policy) {
  // The body moves to the heap so that the GBytes can point into it without a copy. The string is
  // deleted when the last reference to the bytes goes, which can be after this function has
  // returned, as WebKit reads the stream later.
  auto* holder = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(holder->data(), holder->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  std::string content_type(mime);
  // "text/html" becomes "text/html; charset=utf-8", while "image/png" stays as it is.
  if (content_type.starts_with("text/") || content_type == "application/json") content_type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace what set_content_type recorded, so the type goes in them too.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop just the references created here; the response and the stream keep their own on
  // what they still need.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const config::AppContext*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!is_own_page(uri) || path == nullptr) {
    log::warn("zeft_cutter_lib", "refused a request for {}: not a page of this program", uri);
    respond(request, 404, "text/plain", "not found", context.policy.text());
    return;
  }
  auto asset = context.ui.serve(path);
  if (!asset) {
    // A damaged file answers 500 and is logged as an error; any other lookup failure is a plain
    // 404 with no log line.
    bool corrupt = asset.error() == ui_assets::LookupFailure::corrupt;
    if (corrupt) log::error("zeft_cutter_lib", "the embedded file for {} is damaged", path);
    respond(request, corrupt ? 500 : 404, "text/plain", corrupt ? "damaged" : "not found", context.policy.text());
    return;
  }
  respond(request, 200, asset->mime, std::move(asset->bytes), context.policy_for(asset->path));
}

}  // namespace

void register_ui_scheme(WebKitWebContext* web_context, const config::AppContext& context) {
  // The const_cast only fits the gpointer parameter; on_request reads the context back as const.
  webkit_web_context_register_uri_scheme(web_context, std::string(scheme).c_str(), on_request,
                                         const_cast<config::AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(scheme).c_str());
}

// The prefix ends in a slash, so a longer host name that merely begins with "localhost" does not
// match.
bool is_own_page(std::string_view uri) { return uri.starts_with(origin_prefix); }

}  // namespace zeft::shell
