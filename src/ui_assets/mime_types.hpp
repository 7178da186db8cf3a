/*
 * Picks the type by taking the text after the last dot of the last path segment and comparing it,
 * ignoring ASCII case, with a fixed table. Being constexpr, it can also run at compile time.
 */
#pragma once
// The MIME type of a served file by its extension (lower-cased). Shared by the
// library and the build-time table generator, so it needs nothing but std.
#include <array>
#include <string_view>
#include <utility>

namespace zeft::ui_assets {

constexpr std::string_view mime_type_of(std::string_view path) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain"},
      {"xml", "application/xml"},
  }};
  std::size_t slash = path.rfind('/');
  // Directories are cut off first, so the dot in "/dir.v2/noext" is not taken for an extension.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Only the last dot counts: "app.js.map" gives "map". A name ending in a dot gives an empty
  // extension, which matches no entry.
  std::string_view ext = name.substr(dot + 1);
  for (const auto& [known, mime] : types) {
    // Equal lengths keep known[i] in range and stop "htm" from matching the start of "html".
    if (known.size() != ext.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ext.size(); ++i) {
      char c = ext[i];
      // Folded by hand because std::tolower is not constexpr and depends on the locale.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != known[i]) same = false;
    }
    if (same) return mime;
  }
  return "application/octet-stream";
}

}  // namespace zeft::ui_assets
