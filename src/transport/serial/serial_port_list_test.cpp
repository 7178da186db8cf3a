/*
 * Checks how a snapshot of the device folders becomes the list of ports, and how that snapshot is
 * read from disk. The tests of the rule fill a SerialSnapshot by hand and pass it to
 * serial_ports_from. The reading tests let read_serial_snapshot walk a missing folder or a
 * temporary tree of links, then give the result to the same function. The last test goes through
 * list_serial_ports on the real /dev and is skipped where that folder cannot be written.
 */
#include "transport/serial/serial_port_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "test_support/temp_dir.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;

namespace {

// Makes a node that resolved to a character device; entries that lack one or have no target are
// written out as SerialNode instead.
SerialNode chr(std::string name, std::string target) { return SerialNode{std::move(name), true, std::move(target)}; }

// Keeps the order of the list, so one comparison checks both which ports were chosen and how they
// were sorted.
std::vector<std::string> queues(const std::vector<QueueDevice>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.queue);
  return out;
}

}  // namespace

TEST(SerialPortList, SnapshotRule) {
  SerialSnapshot s;
  // The first link claims /dev/ttyUSB0, which must then vanish from the /dev part of the list. The
  // second is a character device too, but its name holds "Bluetooth" and it is left out.
  s.by_id = {
      chr("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0"),
      chr("usb-Bluetooth_Dongle-if00", "/dev/ttyACM9"),
      SerialNode{"usb-gone-if00", false, std::nullopt},  // dangling link
  };
  // Four of these fourteen nodes survive: ttyUSB1, ttyACM0, ttyS4 and the linked ttyUSB-zeft-1,
  // which is listed under its own name and not under /dev/pts/3.
  s.dev = {
      chr("ttyUSB0", "/dev/ttyUSB0"),  // named by its by-id link already
      chr("ttyUSB1", "/dev/ttyUSB1"),
      chr("ttyACM0", "/dev/ttyACM0"),
      chr("ttyS0", "/dev/ttyS0"),   // a "platform" placeholder
      chr("ttyS4", "/dev/ttyS4"),   // a real UART on the PNP bus
      chr("ttyS5", "/dev/ttyS5"),   // no device behind it
      chr("ttySx", "/dev/ttySx"),   // not ttyS + digits
      chr("rfcomm0", "/dev/rfcomm0"),
      chr("ttyUSB-rfcomm", "/dev/ttyUSB-rfcomm"),
      chr("ttyACM-BlueTooth", "/dev/ttyACM-BlueTooth"),
      chr("tty0", "/dev/tty0"),
      chr("ttyUSB-zeft-1", "/dev/pts/3"),  // a link to another node, followed
      SerialNode{"ttyUSB7", false, "/dev/ttyUSB7"},  // not a character device
      chr("ttyUSB bad", "/dev/ttyUSB bad"),         // fails the name rule
  };
  // ttyS5 has no key here, which is how a snapshot says that no device stands behind the node.
  s.tty_subsystem = {{"ttyS0", "platform"}, {"ttyS4", "pnp"}};

  auto list = serial_ports_from(s);
  // "/dev/serial" comes before "/dev/tty" because "s" < "t", and ttyUSB-zeft-1 before ttyUSB1
  // because "-" (0x2D) < "1" (0x31).
  EXPECT_EQ(queues(list), (std::vector<std::string>{
                              "com:/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                              "com:/dev/ttyACM0",
                              "com:/dev/ttyS4",
                              "com:/dev/ttyUSB-zeft-1",
                              "com:/dev/ttyUSB1",
                          }));
  // Stops the test here when the list is empty, since the next lines index into it.
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].label, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  EXPECT_EQ(list[0].detail, list[0].label);
  EXPECT_EQ(list[1].label, "ttyACM0");
  EXPECT_EQ(list[1].detail, std::optional<std::string>("ttyACM0"));
  for (const auto& d : list) EXPECT_FALSE(d.baud.has_value());
  // The missing baud leaves no key in the JSON, not a null.
  EXPECT_EQ(to_json(list[1]).dump(),
            R"({"kind":"queue","queue":"com:/dev/ttyACM0","label":"ttyACM0","detail":"ttyACM0"})");
}

TEST(SerialPortList, OrderIsByTheSerialTextByteByByte) {
  // "serial (/dev/ttyUSB1)" sorts before "serial (/dev/ttyUSB10)" (")" < "0"),
  // and upper case before lower case.
  SerialSnapshot s;
  // "-" (0x2D) sorts before the digits and "B" (0x42) before "a" (0x61), so ttyUSB-B and ttyUSB-a
  // both come ahead of ttyUSB1.
  s.dev = {chr("ttyUSB10", "/dev/ttyUSB10"), chr("ttyUSB1", "/dev/ttyUSB1"), chr("ttyACM0", "/dev/ttyACM0"),
           chr("ttyUSB-a", "/dev/ttyUSB-a"), chr("ttyUSB-B", "/dev/ttyUSB-B")};
  EXPECT_EQ(queues(serial_ports_from(s)),
            (std::vector<std::string>{"com:/dev/ttyACM0", "com:/dev/ttyUSB-B", "com:/dev/ttyUSB-a", "com:/dev/ttyUSB1",
                                      "com:/dev/ttyUSB10"}));
}

TEST(SerialPortList, UnreadableDevGivesNothingAndAWarning) {
  SerialSnapshot s = read_serial_snapshot("/nonexistent-zeft-dev");
  ASSERT_TRUE(s.dev_error.has_value());
  EXPECT_TRUE(serial_ports_from(s).empty());
  // Capturing starts after the direct calls above, so the one expected line belongs to
  // list_serial_ports.
  test::LogCapture log("zeft_cutter_lib::transport::serial");
  EXPECT_TRUE(list_serial_ports("/nonexistent-zeft-dev", "/sys/class/tty").empty());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"warning serial: could not list ports (No such file or directory)"}));
}

TEST(SerialPortList, SnapshotReadsFoldersAndFollowsLinks) {
  zeft::test::TempDir tmp;
  auto dev = tmp.path() / "dev";
  auto sys = tmp.path() / "sys";
  std::filesystem::create_directories(dev / "serial" / "by-id");
  // ttyS3: a UART on the PNP bus behind the kernel's serial-base port layer;
  // ttyS4: a placeholder of the platform's 8250 driver; ttyS5: no device.
  auto devices = tmp.path() / "devices";
  // These folders are the ends of the "subsystem" links made below; the last part of such a path
  // is the name of the bus.
  for (auto bus : {"pnp", "platform", "serial-base"}) std::filesystem::create_directories(tmp.path() / "bus" / bus);
  auto with_bus = [&](const std::filesystem::path& d, const char* bus) {
    std::filesystem::create_directories(d);
    std::filesystem::create_directory_symlink(tmp.path() / "bus" / bus, d / "subsystem");
  };
  // The port folder sits two "serial-base" levels below pnp0, so the reader has to climb past both
  // to find "pnp". The serial8250 tree has the same shape and ends in "platform".
  with_bus(devices / "pnp0", "pnp");
  with_bus(devices / "pnp0" / "ctrl", "serial-base");
  with_bus(devices / "pnp0" / "ctrl" / "port", "serial-base");
  with_bus(devices / "serial8250", "platform");
  with_bus(devices / "serial8250" / "ctrl", "serial-base");
  with_bus(devices / "serial8250" / "ctrl" / "port", "serial-base");
  for (auto n : {"ttyS3", "ttyS4", "ttyS5"}) std::filesystem::create_directories(sys / n);
  std::filesystem::create_directory_symlink(devices / "pnp0" / "ctrl" / "port", sys / "ttyS3" / "device");
  std::filesystem::create_directory_symlink(devices / "serial8250" / "ctrl" / "port", sys / "ttyS4" / "device");
  // Any character device will do for the rule, so /dev/null plays the adapter.
  std::filesystem::create_symlink("/dev/null", dev / "ttyUSB0");  // a character device behind a link
  // The three nodes resolve to the same device and differ only in what lies under sys. Their
  // target is not /dev/null, so the by-id link below does not hide them.
  for (auto n : {"ttyS3", "ttyS4", "ttyS5"}) std::filesystem::create_symlink("/dev/zero", dev / n);
  // Relative to by-id, two levels up is the temporary dev folder. The link therefore passes
  // through ttyUSB0 and ends at /dev/null, the same target as ttyUSB0 itself, and the adapter is
  // listed once.
  std::filesystem::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-Maker_Adapter-if00");
  { std::ofstream(dev / "ttyACM0") << "plain file"; }

  auto s = read_serial_snapshot(dev.string(), sys.string());
  EXPECT_FALSE(s.dev_error);
  EXPECT_EQ(s.tty_subsystem, (std::map<std::string, std::string>{{"ttyS3", "pnp"}, {"ttyS4", "platform"}}));
  std::vector<std::string> listed;
  for (const auto& d : serial_ports_from(s)) listed.push_back(d.queue);
  // ttyS4 drops out as a platform placeholder, ttyS5 for want of a device and ttyACM0 as a plain
  // file.
  EXPECT_EQ(listed, (std::vector<std::string>{"com:/dev/serial/by-id/usb-Maker_Adapter-if00", "com:/dev/ttyS3"}));
  // The name must be present, as the search result is dereferenced directly.
  auto find = [](const std::vector<SerialNode>& v, const std::string& n) {
    return *std::find_if(v.begin(), v.end(), [&](const SerialNode& x) { return x.name == n; });
  };
  EXPECT_TRUE(find(s.dev, "ttyUSB0").char_device);
  EXPECT_EQ(find(s.dev, "ttyUSB0").target, std::optional<std::string>("/dev/null"));
  EXPECT_FALSE(find(s.dev, "ttyACM0").char_device);
  ASSERT_EQ(s.by_id.size(), 1u);
  EXPECT_TRUE(s.by_id[0].char_device);
  EXPECT_EQ(s.by_id[0].target, std::optional<std::string>("/dev/null"));
}

TEST(SerialPortList, ProductionListerFindsALinkedPseudoTerminal) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  test::DevLink link(pty.slave_path());
  if (!link.ok()) GTEST_SKIP() << "/dev is not writable here (the test needs root to link a port into /dev)";
  auto list = list_serial_ports();
  // The machine may have other ports of its own, so the test looks for its link and does not
  // compare the whole list.
  auto it = std::find_if(list.begin(), list.end(), [&](const QueueDevice& d) { return d.queue == "com:" + link.path(); });
  ASSERT_NE(it, list.end());
  // Dropping the 5 bytes of "/dev/" leaves the bare name that serves as label and detail.
  EXPECT_EQ(it->label, link.path().substr(5));
  EXPECT_EQ(it->detail, std::optional<std::string>(link.path().substr(5)));
}
