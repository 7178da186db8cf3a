/*
 * Judges by the text alone, without touching a device, whether a name may stand for a serial port.
 */
#include "transport/serial/serial_port_name.hpp"

#include "transport/code_points.hpp"

namespace zeft::transport {

bool has_control_or_space(std::string_view text) {
  auto cps = code_points(text);
  // Text that cannot be decoded is refused as a whole, so the loop sees valid code points only.
  if (!cps) return true;
  for (auto cp : *cps) {
    if (cp <= 32 || is_control(cp) || is_white_space(cp)) return true;
  }
  return false;
}

bool is_serial_port_name(std::string_view name) {
  if (name.size() < 3) return false;
  if (name.starts_with("COM") || name.starts_with("com")) {
    // Three letters and one to three digits make 4 to 6 bytes.
    if (name.size() < 4 || name.size() > 6) return false;
    for (std::size_t i = 3; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    return !(name.size() == 4 && name[3] == '0');
  }
  if (name.size() < 5 || name.size() > 127) return false;
  if (!name.starts_with("/dev/")) return false;
  if (name.find("..") != std::string_view::npos) return false;
  return !has_control_or_space(name);
}

}  // namespace zeft::transport
