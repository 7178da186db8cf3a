#pragma once
#include <string_view>

namespace zeft::transport {

// Whether the text after "usb:" is a USB device path as Windows names one:
// 4 to 511 bytes beginning "\\?\", without control characters, '"' or '/',
// and with "usb" in it (any case).
bool is_usb_device_path(std::string_view rest);

// Whether `name` may name a device of kind queue: "usb:" + a USB device path,
// "com:" + a serial port name, or a print queue name (1 to 128 characters, not
// beginning "-", without control characters, tab, blank, "#" or "/").
bool is_queue_name(std::string_view name);

}  // namespace zeft::transport
