/*
 * Turns the text forms of minisign keys and signatures into fixed-size arrays and checks a file
 * against them with libsodium. Both parsers split the text into lines, decode the Base64 lines and
 * test the exact decoded length before copying anything out. verify_file takes the parsed pair,
 * compares the key ids, checks the signature over the file and last the one over the trusted
 * comment. Parsing alone proves nothing: a trusted comment is unchecked text until verify_file has
 * succeeded.
 */
#include "updater/minisign.hpp"

#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include <fmt/format.h>
#include <sodium.h>

namespace zeft::updater {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
// Ends in a space because parse_signature cuts off exactly this many characters, and what remains
// must be the signed text to the byte.
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init answers 1 when the library was already initialised, so only a negative result is a
// failure. The outcome is kept, so a failed start is not tried again.
bool sodium_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  return ok;
}

// Splits into lines, accepting "\n" or "\r\n"; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\nb\n" gives two lines because the loop stops once nothing is left, while "a\n\n" gives "a"
  // and an empty line. The parsers compare exact line counts, so an extra blank line matters. The
  // views point into the caller's text, which must outlive them.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Copies N bytes, N being the array's size, with no bounds check: the caller must already know
// that at + N does not exceed bytes.size().
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes, std::size_t at) {
  std::memcpy(out.data(), bytes.data() + at, N);
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Four characters give three bytes; the extra 3 covers a remainder and keeps the buffer from
  // being empty. The 56 characters of a key line get 45 bytes of room and use 42.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // With an end pointer supplied, libsodium reports success even when it stops early at a foreign
  // character, so end has to be compared with the end of the text. No ignore list is given, hence
  // blanks and line ends are refused too and callers trim first.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::string base64_encode(std::string_view bytes) {
  // This length counts the terminating NUL, which libsodium writes as well, so it is at least 1
  // and the subtraction below cannot wrap for empty input.
  std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);  // the terminating NUL
  return out;
}

std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view one_line) {
  one_line = trim(one_line);
  if (one_line.empty()) return std::unexpected(std::string("the updater's public key is not set"));
  auto text = base64_decode(one_line);
  if (!text) return std::unexpected(std::string("the updater's public key is not valid Base64"));
  return parse_public_key(*text);
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return std::unexpected(std::string("the updater's public key is not a minisign public key"));
  }
  auto raw = base64_decode(trim(lines[1]));
  // 42 is 2 bytes of algorithm, 8 of key id and 32 of key, which gives the offsets 2 and 10 below
  // and keeps both copies in range.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed") {
    return std::unexpected(std::string("the updater's public key is not an Ed25519 minisign key"));
  }
  PublicKey key;
  copy_into(key.key_id, *raw, 2);
  copy_into(key.key, *raw, 10);
  return key;
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  // Declared out here because body, and the lines cut from it, point into this string after the
  // Base64 form was decoded.
  std::string decoded;
  std::string_view body = trim(text);
  if (!body.starts_with(untrusted_prefix)) {
    auto d = base64_decode(body);
    if (!d) return std::unexpected(std::string("the update signature is neither a minisign signature nor Base64"));
    decoded = std::move(*d);
    body = decoded;
  }
  auto lines = lines_of(body);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return std::unexpected(std::string("the update signature is not a minisign signature"));
  }
  auto raw = base64_decode(trim(lines[1]));
  // 74 is 2 + 8 + 64 bytes. The two accepted algorithms differ only in the case of the second
  // letter, and that letter decides what verify_file hashes.
  if (!raw || raw->size() != 74 || (raw->substr(0, 2) != "ED" && raw->substr(0, 2) != "Ed")) {
    return std::unexpected(std::string("the update signature is not an Ed25519 minisign signature"));
  }
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != 64) {
    return std::unexpected(std::string("the update signature's trusted comment is not signed"));
  }
  Signature sig;
  sig.prehashed = raw->substr(0, 2) == "ED";
  copy_into(sig.key_id, *raw, 2);
  copy_into(sig.signature, *raw, 10);
  // Taken without trimming, since the global signature covers these bytes: dropping a trailing
  // blank would make a genuine comment fail.
  sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_into(sig.global_signature, *global, 0);
  return sig;
}

std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& file) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not be started"));
  // Gives a wrong key its own message before the file is read. Neither signature covers the id, so
  // a match decides nothing and both checks below must still pass.
  if (key.key_id != signature.key_id) {
    return std::unexpected(std::string("the update was signed with a different key than this program trusts"));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("the update package {} cannot be read", file.string()));

  std::vector<unsigned char> message;
  if (signature.prehashed) {
    crypto_generichash_state state;
    // No key is passed, and the maximum output of 64 bytes makes this plain BLAKE2b-512.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buf(1 << 16);
    // The last read usually comes up short and sets the fail bit although it delivered bytes, so
    // gcount decides and not the stream state. A file of 200,003 bytes arrives as three pieces of
    // 65,536 and one of 3,395.
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      if (in.gcount() > 0) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()),
                                  static_cast<unsigned long long>(in.gcount()));
      }
    }
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  } else {
    // The legacy form signs the file itself, so all of it has to be in memory at once.
    message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Reaching the end sets eof and fail in the normal course; only bad means that reading broke
  // off.
  if (in.bad()) return std::unexpected(fmt::format("the update package {} cannot be read", file.string()));

  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("the update package's signature does not verify"));
  }
  // The signed message is the 64 signature bytes followed by the comment, in that order; with
  // "version:1.0.77" it is 78 bytes long.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return std::unexpected(std::string("the update signature's trusted comment does not verify"));
  }
  return {};
}

std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name) {
  std::size_t i = 0;
  while (i < comment.size()) {
    while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < comment.size() && comment[i] != ' ' && comment[i] != '\t') ++i;
    std::string_view token = comment.substr(start, i - start);
    // The size test demands at least one character of value and also keeps the index in range. For
    // "version", the token "version:1.0.77" has 14 characters, more than 8, a colon at index 7 and
    // its value from index 8. The first matching token wins.
    if (token.size() > name.size() + 1 && token.starts_with(name) && token[name.size()] == ':') {
      return std::string(token.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace zeft::updater
