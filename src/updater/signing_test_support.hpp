#pragma once
// Test support (never built into the program): minisign key pairs and
// signatures made with the minisign program, and small update packages.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/minisign.hpp"
#include "updater/run_program.hpp"

namespace zeft::updater::test {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline void run_or_throw(const std::vector<std::string>& argv) {
  auto r = run_program(argv, std::chrono::seconds(20));
  if (!r || r->exit_code != 0) throw std::runtime_error(argv[0] + " failed: " + (r ? r->output : r.error()));
}

struct KeyPair {
  std::filesystem::path public_key, secret_key;
  // The form of the ZEFT_UPDATER_PUBKEY setting: the key file Base64-encoded into one line.
  std::string setting() const { return base64_encode(read_file(public_key)); }
};

// A fresh pair without a password, made with `minisign -G`.
inline KeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name) {
  KeyPair k{dir / (name + ".pub"), dir / (name + ".key")};
  run_or_throw({"minisign", "-G", "-W", "-f", "-p", k.public_key.string(), "-s", k.secret_key.string()});
  return k;
}

// Signs `file` with `secret_key` and answers the signature file's text.
inline std::string sign(const std::filesystem::path& file, const std::filesystem::path& secret_key,
                        const std::string& trusted_comment, bool legacy = false) {
  std::filesystem::path sig = file;
  sig += ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", secret_key.string(), "-m", file.string(),
                                   "-x",       sig.string(), "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  run_or_throw(argv);
  return read_file(sig);
}

// A program folder's contents packed as a .tar.gz: the executable "zeft"
// printing `version`, and a data file.
inline std::filesystem::path make_package(const std::filesystem::path& dir, const std::string& version,
                                          bool with_program = true) {
  namespace fs = std::filesystem;
  fs::path content = dir / ("content-" + version);
  fs::create_directories(content / "resources");
  if (with_program) {
    write_file(content / "zeft", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(content / "zeft", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  }
  write_file(content / "resources" / "version.txt", version + "\n");
  fs::path package = dir / ("zeft-" + version + (with_program ? "" : "-noprogram") + ".tar.gz");
  run_or_throw({"tar", "-czf", package.string(), "-C", content.string(), "."});
  return package;
}

}  // namespace zeft::updater::test
