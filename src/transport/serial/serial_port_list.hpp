#pragma once
// The serial ports of this computer, as device entries "com:" + path.
//
// Linux names them in two places: /dev/serial/by-id holds one link per USB
// adapter, named after the adapter and stable across re-plugging; /dev holds
// the numbered nodes (ttyUSB0, ttyACM0, ttyS0). An adapter is listed once,
// under its by-id name when it has one. The rule itself is a pure function
// over a snapshot of what those folders held, so it can be tested without
// the hardware.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "transport/queue_device.hpp"

namespace zeft::transport {

// One directory entry, links followed.
struct SerialNode {
  std::string name;                   // the entry's name in its folder
  bool char_device = false;           // what it resolves to is a character device
  std::optional<std::string> target;  // its canonical path (links resolved), when it resolves
};

struct SerialSnapshot {
  std::optional<std::string> dev_error;  // /dev could not be read: the system's text
  std::vector<SerialNode> dev;           // the entries of /dev
  std::vector<SerialNode> by_id;         // the entries of /dev/serial/by-id (may be absent)
  // For each ttyS* name of /dev: the subsystem of /sys/class/tty/{name}/device
  // ("platform", "pnp", "pci", ...); absent when the node has no device behind it.
  std::map<std::string, std::string> tty_subsystem;
};

// Reads the snapshot from `dev_root` (normally "/dev") and `sys_tty_root`
// (normally "/sys/class/tty").
SerialSnapshot read_serial_snapshot(const std::string& dev_root = "/dev",
                                    const std::string& sys_tty_root = "/sys/class/tty");

// The device entries the snapshot gives, sorted by "serial ({path})" byte by
// byte. Paths are made under "/dev/" whatever root the snapshot was read from.
std::vector<QueueDevice> serial_ports_from(const SerialSnapshot& snapshot);

// The serial ports now. Never fails: an unreadable /dev logs a Warn line and
// gives an empty list.
std::vector<QueueDevice> list_serial_ports();
// The same over other folders (tests).
std::vector<QueueDevice> list_serial_ports(const std::string& dev_root, const std::string& sys_tty_root);

}  // namespace zeft::transport
