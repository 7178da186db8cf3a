#pragma once
#include <string_view>

namespace zeft::transport {

// Whether `name` (the text after "com:") may name a serial port: "COM1" to
// "COM999" in either case ("COM0" refused, "COM01" accepted), or a device path
// of 5 to 127 bytes beginning "/dev/", without "..", control characters,
// blanks or any other white space.
bool is_serial_port_name(std::string_view name);

// Whether `text` holds a code point 0-32 or 127-159, or a Unicode white-space
// character. Bytes that are not valid UTF-8 count as control characters.
bool has_control_or_space(std::string_view text);

}  // namespace zeft::transport
