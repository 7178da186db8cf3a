#include <openssl/evp.h>

#include <fmt/format.h>

#include "emit/compiled_job.hpp"

namespace zeft::plotter {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return std::string();  // the library could not hash: no digest matches it
  }
  std::string out;
  out.reserve(64);
  for (unsigned int i = 0; i < length; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

}  // namespace zeft::plotter
