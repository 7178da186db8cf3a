/*
 * Runs is_serial_port_name over a table of names and expected answers, covering both forms of
 * name, their length limits, and white space or broken UTF-8 inside a path.
 */
#include "transport/serial/serial_port_name.hpp"

#include <gtest/gtest.h>

#include <string>

using zeft::transport::is_serial_port_name;

TEST(SerialPortName, Table) {
  // The prefix "/dev/" is 5 bytes, so 122 more give 127, the longest path accepted, and 123 give
  // the first length refused.
  const std::string p127 = "/dev/" + std::string(122, 'a');
  const std::string p128 = "/dev/" + std::string(123, 'a');
  ASSERT_EQ(p127.size(), 127u);
  // The names are std::string so that the two built paths can stand beside the literals.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"COM1", true},
      {"com7", true},
      {"COM999", true},
      {"COM01", true},
      {"COM0", false},
      {"COM1000", false},
      {"COM", false},
      {"COMx", false},
      {"COM1a", false},
      {"CO", false},
      {"", false},
      {"/dev/ttyUSB0", true},
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", true},
      {"/dev/x", true},
      {"/dev/", true},
      {"/dev", false},
      {"/tmp/ttyUSB0", false},
      {"/dev/../dev/x", false},
      {"/dev/a..b", false},
      {"/dev/tty USB0", false},
      {"/dev/tty\tUSB0", false},
      {"/dev/tty\nUSB0", false},
      {"/dev/tty\x7fUSB0", false},
      {"/dev/tty\xc2\x85USB0", false},      // U+0085, a C1 control
      {"/dev/tty\xc2\xa0USB0", false},      // no-break space
      {"/dev/tty\xe2\x80\x83USB0", false},  // em space
      {"/dev/tty\xe3\x80\x80USB0", false},  // ideographic space
      {"/dev/tty\xc3\xa9USB0", true},       // é is not a space
      {"/dev/tty\xc3USB0", false},          // cut-off UTF-8
      {p127, true},
      {p128, false},
  };
  // The name is added to a failure's message, since the loop gives no other hint of the row.
  for (const auto& c : cases) EXPECT_EQ(is_serial_port_name(c.name), c.ok) << c.name;
}
