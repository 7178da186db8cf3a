#pragma once
// minisign public keys and signatures (Ed25519), read from their text forms
// and checked with libsodium.
//
//   public key file   "untrusted comment: ...\n" + Base64("Ed" | key id (8) | key (32)) + "\n"
//   signature file    "untrusted comment: ...\n" + Base64(alg | key id (8) | signature (64)) + "\n"
//                     "trusted comment: TEXT\n" + Base64(global signature (64)) + "\n"
//
// alg "ED" signs the BLAKE2b-512 digest of the file, "Ed" (legacy) the file
// itself. The global signature covers the file signature followed by TEXT, so
// the trusted comment cannot be changed without the secret key.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zeft::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED": the signature covers the BLAKE2b-512 digest of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The form the program is configured with: the two-line public key text,
// Base64-encoded into one line.
std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view one_line);
// The two-line public key text itself (a minisign ".pub" file).
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

// A minisign ".minisig" text, or that text Base64-encoded into one line.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Checks that `signature` was made by `key` over the file's bytes and that its
// trusted comment is intact. Large files are read in pieces when prehashed.
std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& file);

// The value of a "name:value" token of a trusted comment (tokens are separated
// by blanks or tabs), e.g. "version" in "version:1.0.77 file:zeft.tar.gz".
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name);

// Standard Base64 (with padding) through libsodium; nullopt when malformed.
std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

}  // namespace zeft::updater
