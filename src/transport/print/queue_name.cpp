/*
 * Checks device names by their prefix: "usb:" leads to the device path rules, "com:" to the serial
 * port rules, and other names must pass as a print queue name. Device paths and queue names are
 * refused when code_points cannot decode them.
 */
#include "transport/print/queue_name.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "transport/code_points.hpp"
#include "transport/serial/serial_port_name.hpp"

namespace zeft::transport {

bool is_usb_device_path(std::string_view rest) {
  if (rest.size() < 4 || rest.size() > 511) return false;
  if (!rest.starts_with("\\\\?\\")) return false;
  auto cps = code_points(rest);
  if (!cps) return false;
  for (auto cp : *cps) {
    if (is_control(cp) || cp == '"' || cp == '/') return false;
  }
  std::string lower(rest);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("usb") != std::string::npos;
}

bool is_queue_name(std::string_view name) {
  if (name.size() >= 4 && name.starts_with("usb:")) return is_usb_device_path(name.substr(4));
  if (name.starts_with("com:")) return is_serial_port_name(name.substr(4));
  // A leading "-" would read as an option on a command line.
  if (name.empty() || name.starts_with("-")) return false;
  auto cps = code_points(name);
  // The limit counts code points, not bytes: 128 two-byte letters pass although they take 256
  // bytes.
  if (!cps || cps->size() > 128) return false;
  for (auto cp : *cps) {
    if (is_control(cp) || cp == '\t' || cp == ' ' || cp == '#' || cp == '/') return false;
  }
  return true;
}

}  // namespace zeft::transport
