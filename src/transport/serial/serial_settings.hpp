#pragma once
// The line settings a serial send uses, and their short text ("8-N-1",
// "7-E-2 RTS/CTS").
#include <cstdint>
#include <string>

namespace zeft::transport {

enum class Parity {
  none,  // no parity bit
  odd,   // odd parity
  even,  // even parity
};

enum class Flow {
  none,      // no handshake
  xon_xoff,  // software XON/XOFF on input and output
  rts_cts,   // hardware RTS/CTS
};

struct SerialSettings {
  std::uint32_t baud = 9600;
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::none;
  int stop_bits = 1;  // 1 or 2
  Flow flow = Flow::none;

  bool operator==(const SerialSettings&) const = default;
};

// "{data_bits}-{N|O|E}-{stop_bits}" then " XON/XOFF", " RTS/CTS" or nothing.
// The speed is not part of it.
std::string serial_line_text(const SerialSettings& settings);

// The speed, a blank and the line text: "9600 8-N-1 XON/XOFF".
std::string serial_settings_text(const SerialSettings& settings);

}  // namespace zeft::transport
