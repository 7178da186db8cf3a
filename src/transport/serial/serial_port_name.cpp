#include "transport/serial/serial_port_name.hpp"

#include <cstdint>

namespace zeft::transport {

namespace {

bool is_unicode_space(std::uint32_t cp) {
  switch (cp) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Decodes one UTF-8 sequence at `i`; false for a malformed or cut-off one.
bool next_code_point(std::string_view s, std::size_t& i, std::uint32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t extra = 0;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  }
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
  } else {
    return false;
  }
  if (i + extra >= s.size()) return false;
  cp = b & (0x3Fu >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return true;
}

}  // namespace

bool has_control_or_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t cp = 0;
    if (!next_code_point(text, i, cp)) return true;
    if (cp <= 32 || (cp >= 127 && cp <= 159) || is_unicode_space(cp)) return true;
  }
  return false;
}

bool is_serial_port_name(std::string_view name) {
  if (name.size() < 3) return false;
  if (name.starts_with("COM") || name.starts_with("com")) {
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
