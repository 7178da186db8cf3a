/*
 * Supplies an unseeded run's randomness: kernel bytes are collected, then packed into the
 * generator's four state words.
 */
#include "nest/nest_services.hpp"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "geometry/broken_invariant.hpp"

namespace zeft::nesting {

std::array<std::uint8_t, 32> system_entropy() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may return fewer bytes than asked, so each call continues at `got`; an interrupted
    // call is repeated.
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      colvane::broken_invariant("the random source could not be read: {}", std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

pelorin::Xoshiro256pp generator_from_bytes(const std::array<std::uint8_t, 32>& bytes) {
  std::array<std::uint64_t, 4> state{};
  bool all_zero = true;
  for (std::size_t w = 0; w < 4; ++w) {
    std::uint64_t v = 0;
    // Shifting makes the result independent of the host's byte order: bytes 01 02 followed by
    // zeros give 0x0201.
    for (std::size_t b = 0; b < 8; ++b) v |= static_cast<std::uint64_t>(bytes[w * 8 + b]) << (8 * b);
    state[w] = v;
    all_zero = all_zero && v == 0;
  }
  // Xoshiro never leaves the all-zero state, so it cannot be used directly.
  if (all_zero) return pelorin::Xoshiro256pp(0);
  return pelorin::Xoshiro256pp::from_state(state);
}

}  // namespace zeft::nesting
