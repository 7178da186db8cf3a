/*
 * Tests the parsing and checking of minisign texts and the lookup of fields in a trusted comment.
 * The tests inside the #ifdef need a build that supplies a test key pair; they sign throwaway
 * files with the minisign program and check them against the public key in the build settings. The
 * others work on literal texts and sign nothing. Several expectations compare whole error
 * messages, so rewording one in the parsers or in verify_file breaks them.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "test_support/temp_dir.hpp"
#include "updater/signing_test_support.hpp"

namespace zeft::updater {
namespace {

using test::read_file;
using test::write_file;

#ifdef ZEFT_UPDATER_TEST_SECRET_KEY

TEST(Minisign, TheTestBuildCarriesTheTestKeyInTheSettingsForm) {
  // The updater tests are compiled with the test pair's public key as the
  // ZEFT_UPDATER_PUBKEY build setting: one Base64 line holding the two-line
  // key file. Its length is not fixed: minisign writes the key ID in its
  // comment line without leading zeros, so one random key in sixteen makes a
  // shorter file.
  std::string_view setting = config::settings::updater_pubkey;
  // Padded Base64 has a length divisible by four; base64_decode refuses text whose padding was
  // lost.
  EXPECT_EQ(setting.size() % 4, 0u);
  EXPECT_EQ(setting.find_first_of(" \t\r\n"), std::string_view::npos);
  auto text = base64_decode(setting);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, read_file(ZEFT_UPDATER_TEST_PUBLIC_KEY_FILE));
  EXPECT_TRUE(parse_public_key_setting(setting));
}

TEST(Minisign, VerifiesWhatMinisignSignedAndNothingElse) {
  zeft::test::TempDir dir;
  auto key = parse_public_key_setting(config::settings::updater_pubkey);
  ASSERT_TRUE(key) << key.error();
  auto file = dir.path() / "package";
  // 200,003 bytes take four reads of 64 KiB in verify_file's prehashed branch, the last one short.
  // The byte changed below lies in that short piece, so a loop that dropped it would let the
  // tampered file pass.
  write_file(file, std::string(200000, 'z') + "end");

  // The two rounds cover both branches of verify_file: the digest computed in pieces and the whole
  // file held in memory.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto sig = parse_signature(test::sign(file, ZEFT_UPDATER_TEST_SECRET_KEY, "version:1.0.77 file:package", legacy));
    ASSERT_TRUE(sig) << sig.error();
    EXPECT_EQ(sig->prehashed, !legacy);
    EXPECT_EQ(sig->trusted_comment, "version:1.0.77 file:package");
    EXPECT_TRUE(verify_file(*key, *sig, file));

    // One byte changed.
    auto tampered = dir.path() / "tampered";
    write_file(tampered, std::string(200000, 'z') + "enD");
    // The key ids still match and the file is readable, so the expected message can only come from
    // the check of the file signature.
    auto bad = verify_file(*key, *sig, tampered);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "the update package's signature does not verify");

    // The trusted comment edited after signing.
    auto edited = *sig;
    // The file and its signature stay as they were, so the first check passes and the refusal has
    // to come from the global signature.
    edited.trusted_comment = "version:9.9.9 file:package";
    auto forged = verify_file(*key, edited, file);
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error(), "the update signature's trusted comment does not verify");
  }
}

TEST(Minisign, RefusesASignatureOfAnotherKey) {
  zeft::test::TempDir dir;
  // A fresh pair brings its own random key id, which is what verify_file compares first.
  auto other = test::make_key_pair(dir.path(), "other");
  auto file = dir.path() / "package";
  write_file(file, "payload");
  auto sig = parse_signature(test::sign(file, other.secret_key, "version:1.0.77"));
  ASSERT_TRUE(sig);
  auto key = parse_public_key_setting(config::settings::updater_pubkey);
  ASSERT_TRUE(key);
  auto r = verify_file(*key, *sig, file);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the update was signed with a different key than this program trusts");

  // The same key id with another key's bytes (a forged id) still fails the check itself.
  auto forged_sig = *sig;
  forged_sig.key_id = key->key_id;
  EXPECT_FALSE(verify_file(*key, forged_sig, file));
}

#endif

TEST(Minisign, AcceptsTheSignatureAsTextOrAsBase64) {
  // No key takes part in this test: it shows that the text parses, not that the signature
  // verifies.
  const std::string text =
      "untrusted comment: signature from minisign secret key\n"
      "RURgyt7kSrYEWJJSFIvUY4HutxXizG7JgbiWS47jr4ayew0e0KDJLRVWM550MYIAGjQW1zX6jCB+7Oz/7nz0RtbD9QNJ2a187wY=\n"
      "trusted comment: version:1.0.77 file:f\n"
      "GmVFkgUpbWtzsERsEDvtg0kaoessMwJAWqa3HiFBYxCmQQkk3u9MMVmuJnSYJ7M7iuPm+PKpLFSU/efElxPAAg==\n";
  auto a = parse_signature(text);
  // This form lacks the untrusted prefix, which sends parse_signature through its Base64 branch;
  // the results must then agree field by field.
  auto b = parse_signature(base64_encode(text));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->signature, b->signature);
  EXPECT_EQ(a->trusted_comment, "version:1.0.77 file:f");
  EXPECT_TRUE(a->prehashed);
  std::string crlf;
  // Puts a carriage return before each line feed. lines_of strips it again, so it reaches neither
  // the Base64 lines nor the trusted comment.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_TRUE(parse_signature(crlf));
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  const std::string pub =
      "untrusted comment: minisign public key 5804B64AE4DECA60\n"
      "RWRgyt7kSrYEWJLCgytdYFPfM3LjgpueS+uUdr0F5kSxwALwXATQnxNC\n";
  auto key = parse_public_key_setting(base64_encode(pub));
  ASSERT_TRUE(key);
  // minisign drops the key ID's leading zeros in the comment line; the key
  // itself comes from the second line either way.
  auto short_id = parse_public_key_setting(base64_encode(
      "untrusted comment: minisign public key 4B64AE4DECA60\n"
      "RWRgyt7kSrYEWJLCgytdYFPfM3LjgpueS+uUdr0F5kSxwALwXATQnxNC\n"));
  ASSERT_TRUE(short_id);
  EXPECT_EQ(short_id->key_id, key->key_id);
  EXPECT_EQ(short_id->key, key->key);
  // Each setting gets one step further than the one before: nothing there, outer Base64 broken,
  // one line instead of two, and a key line that decodes to 9 bytes instead of 42.
  struct Case {
    std::string setting;
    const char* error;
  } keys[] = {
      {"", "the updater's public key is not set"},
      {"not base64!", "the updater's public key is not valid Base64"},
      {base64_encode("RWRgyt7kSrYEWJLCgytdYFPfM3LjgpueS+uUdr0F5kSxwALwXATQnxNC\n"),
       "the updater's public key is not a minisign public key"},
      {base64_encode("untrusted comment: x\nRWRgyt7kSrYE\n"), "the updater's public key is not an Ed25519 minisign key"},
  };
  for (const auto& c : keys) {
    auto k = parse_public_key_setting(c.setting);
    ASSERT_FALSE(k) << c.setting;
    EXPECT_EQ(k.error(), c.error);
  }
  // These stop at different points too: the empty text decodes to no lines, "garbage" is not valid
  // Base64, the third has two lines instead of four, and the last has four but its second decodes
  // to 6 bytes instead of 74.
  for (const char* sig : {"", "garbage", "untrusted comment: a\nb\n",
                          "untrusted comment: a\nRURgyt7k\ntrusted comment: x\nGmVF\n"}) {
    EXPECT_FALSE(parse_signature(sig)) << sig;
  }
}

TEST(Minisign, ReadsFieldsOfTheTrustedComment) {
  // The refused cases pin down the token rule: the name must stand at the start of a token and its
  // value must follow the colon directly. In "version: 1.0.77" the blank ends the token, leaving
  // an empty value.
  struct Case {
    const char* comment;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"version:1.0.77 file:zeft.tar.gz", "version", "1.0.77"},
      {"timestamp:1700000000\tfile:zeft.tar.gz\tversion:2.0.0\thashed", "version", "2.0.0"},
      {"file:zeft-version:1.0.77.tar.gz", "version", std::nullopt},
      {"myversion:1.0.77", "version", std::nullopt},
      {"version: 1.0.77", "version", std::nullopt},
      {"", "version", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trusted_comment_field(c.comment, c.name), c.value) << c.comment;
  }
}

}  // namespace
}  // namespace zeft::updater
