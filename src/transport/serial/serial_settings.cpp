/*
 * Builds the short texts for serial settings, the longer one by putting the speed before the
 * shorter one.
 */
#include "transport/serial/serial_settings.hpp"

#include <fmt/format.h>

namespace zeft::transport {

std::string serial_line_text(const SerialSettings& s) {
  // A parity other than odd or even reads as N.
  char parity = s.parity == Parity::odd ? 'O' : s.parity == Parity::even ? 'E' : 'N';
  const char* flow = s.flow == Flow::xon_xoff ? " XON/XOFF" : s.flow == Flow::rts_cts ? " RTS/CTS" : "";
  return fmt::format("{}-{}-{}{}", s.data_bits, parity, s.stop_bits, flow);
}

std::string serial_settings_text(const SerialSettings& s) {
  return fmt::format("{} {}", s.baud, serial_line_text(s));
}

}  // namespace zeft::transport
