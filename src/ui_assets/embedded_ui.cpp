/*
 * Serves the page's files from a table of Brotli-compressed entries. A request path is cut at its
 * query or fragment, percent-decoded and looked up; an unknown path without a dot in its last
 * segment gets the index page, so the page can handle its own routes. The entry found is then
 * unpacked and checked against its recorded size.
 */
#include "ui_assets/embedded_ui.hpp"

#include <algorithm>

#include <brotli/decode.h>

#include "ui_assets/mime_types.hpp"

namespace zeft::ui_assets {

namespace {

constexpr std::string_view index_path = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a request path; a broken escape leaves it unchanged.
std::string percent_decoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must exist: "%4" at the end is copied as it stands, while "%41" becomes 4 * 16 +
    // 1 = 65, the letter "A".
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(path[i]);
  }
  return out;
}

bool is_script(std::string_view path) { return mime_type_of(path) == "text/javascript"; }

}  // namespace

std::string_view mime_type_for(std::string_view path) { return mime_type_of(path); }

EmbeddedUi::EmbeddedUi() : files_(embedded_files()) {}

EmbeddedUi::EmbeddedUi(std::span<const EmbeddedFile> files) : files_(files) {}

const EmbeddedFile* EmbeddedUi::find(std::string_view path) const {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  return it == files_.end() ? nullptr : &*it;
}

std::expected<Asset, LookupFailure> EmbeddedUi::serve(std::string_view request_path) const {
  std::string_view path = request_path;
  // Cut before decoding, so that an escaped "%3F" stays part of the path instead of starting a
  // query.
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  std::string wanted = percent_decoded(path);
  if (wanted.empty() || wanted.front() != '/') wanted.insert(wanted.begin(), '/');
  if (wanted == "/") wanted = index_path;

  const EmbeddedFile* file = find(wanted);
  if (!file) {
    // A route of the page has no dot in its last segment; a missing file has.
    std::string_view last = std::string_view(wanted).substr(wanted.rfind('/') + 1);
    if (last.find('.') != std::string_view::npos) return std::unexpected(LookupFailure::not_found);
    file = find(index_path);
    if (!file) return std::unexpected(LookupFailure::not_found);
  }
  auto bytes = decompress(*file);
  if (!bytes) return std::unexpected(bytes.error());
  // The path is that of the file found, so "/login" answers with "/index.html".
  return Asset{std::string(file->path), file->mime, std::move(*bytes)};
}

std::vector<std::string> EmbeddedUi::script_hashes() const {
  std::vector<std::string> out;
  for (const auto& f : files_) {
    // The single quotes belong to the value: this is the form of a hash source in a
    // Content-Security-Policy header.
    if (is_script(f.path)) out.push_back("'sha256-" + std::string(f.sha256_base64) + "'");
  }
  return out;
}

std::expected<std::string, LookupFailure> decompress(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  char none = 0;
  // In: the room in the output buffer; out: the number of bytes written.
  std::size_t decoded = file.size;
  // An empty file still gives the decoder a valid address, though with no room to write.
  auto* target = reinterpret_cast<uint8_t*>(file.size ? out.data() : &none);
  BrotliDecoderResult result =
      BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &decoded, target);
  // A stream longer than the recorded size fails in the decoder; a shorter one succeeds, and only
  // the count reveals it.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) {
    return std::unexpected(LookupFailure::corrupt);
  }
  return out;
}

}  // namespace zeft::ui_assets
