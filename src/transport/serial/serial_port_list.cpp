/*
 * Lists serial ports in two steps. read_serial_snapshot collects device nodes, by-id links and tty
 * buses from the file system; serial_ports_from then chooses, names and sorts ports from that
 * snapshot alone. A port reachable through a by-id link is offered under that link and not again
 * under its number. A device directory that cannot be opened travels as dev_error, which
 * list_serial_ports logs before it returns an empty list.
 */
#include "transport/serial/serial_port_list.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include <sys/stat.h>

#include "lib/log.hpp"
#include "transport/serial/serial_port_name.hpp"

namespace zeft::transport {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "zeft_cutter_lib::transport::serial";
constexpr std::string_view by_id_prefix = "/dev/serial/by-id/";

// Both stat and canonical follow links, so a by-id link counts as a character device when it
// points at one, and it gets the same target as the node itself. serial_ports_from relies on that
// to match the two. When a call fails, its field keeps the default.
SerialNode node_of(const fs::path& path) {
  SerialNode node;
  node.name = path.filename().string();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) node.char_device = S_ISCHR(st.st_mode);
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (!ec) node.target = canonical.string();
  return node;
}

bool lower_contains(std::string text, std::string_view word) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find(word) != std::string::npos;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_numbered_port(const SerialNode& node, const SerialSnapshot& snapshot) {
  const std::string& n = node.name;
  if (n.starts_with("ttyUSB") || n.starts_with("ttyACM")) return true;
  if (n.starts_with("ttyS") && all_digits(std::string_view(n).substr(4))) {
    // Most machines carry ttyS0 to ttyS31 whether or not a UART is behind
    // them; those placeholders hang off the "platform" bus.
    auto it = snapshot.tty_subsystem.find(n);
    // A ttyS port whose bus was not found is left out, just like one on "platform".
    return it != snapshot.tty_subsystem.end() && it->second != "platform";
  }
  return false;
}

// `path` must begin with `prefix`, which is cut off to make the label. The "com:" put in front is
// the four characters the sort in serial_ports_from skips.
void add_entry(std::vector<QueueDevice>& out, const std::string& path, std::string_view prefix) {
  if (!is_serial_port_name(path)) return;
  if (lower_contains(path, "bluetooth") || lower_contains(path, "rfcomm")) return;
  std::string label = path.substr(prefix.size());
  out.push_back(QueueDevice{"com:" + path, label, label, std::nullopt});
}

// The bus of the device behind a tty. Newer kernels put a "serial-base" port
// device between the tty and the UART; the bus that tells hardware from a
// placeholder is the first one above those.
std::optional<std::string> hardware_subsystem(const fs::path& device_link) {
  std::error_code ec;
  // The link is resolved first so that parent_path climbs the real device tree and not the path of
  // the link.
  fs::path device = fs::canonical(device_link, ec);
  if (ec) return std::nullopt;
  // If the first two levels say "serial-base" and the third says "pnp", the result is "pnp". Four
  // levels without another bus give none.
  for (int depth = 0; depth < 4; ++depth) {
    fs::path subsystem = fs::read_symlink(device / "subsystem", ec);
    if (ec) return std::nullopt;
    std::string bus = subsystem.filename().string();
    if (bus != "serial-base") return bus;
    device = device.parent_path();
  }
  return std::nullopt;
}

}  // namespace

SerialSnapshot read_serial_snapshot(const std::string& dev_root, const std::string& sys_tty_root) {
  SerialSnapshot snapshot;
  std::error_code ec;
  fs::directory_iterator it(dev_root, ec);
  if (ec) {
    snapshot.dev_error = ec.message();
    return snapshot;
  }
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    // A read error part way keeps the entries gathered so far; dev_error is set only when the
    // directory cannot be opened.
    if (ec) break;
    SerialNode node = node_of(it->path());
    if (node.name.starts_with("ttyS") && all_digits(std::string_view(node.name).substr(4))) {
      if (auto bus = hardware_subsystem(fs::path(sys_tty_root) / node.name / "device")) {
        snapshot.tty_subsystem[node.name] = *bus;
      }
    }
    snapshot.dev.push_back(std::move(node));
  }
  std::error_code bec;
  // A missing by-id directory is no error: the list stays empty and ports appear under their
  // numbers.
  for (fs::directory_iterator b(fs::path(dev_root) / "serial" / "by-id", bec), end; !bec && b != end; b.increment(bec)) {
    snapshot.by_id.push_back(node_of(b->path()));
  }
  return snapshot;
}

std::vector<QueueDevice> serial_ports_from(const SerialSnapshot& snapshot) {
  std::vector<QueueDevice> out;
  if (snapshot.dev_error) return out;
  std::set<std::string> taken;  // nodes an adapter's by-id link already names
  for (const auto& node : snapshot.by_id) {
    if (!node.char_device) continue;
    // The target is noted even if add_entry then drops the link, so an adapter left out for
    // "bluetooth" in its link name does not return as a numbered port.
    if (node.target) taken.insert(*node.target);
    add_entry(out, std::string(by_id_prefix) + node.name, by_id_prefix);
  }
  for (const auto& node : snapshot.dev) {
    if (!node.char_device || !is_numbered_port(node, snapshot)) continue;
    if (node.target && taken.contains(*node.target)) continue;
    // Paths are built on "/dev/" whatever directory the snapshot was read from.
    add_entry(out, "/dev/" + node.name, "/dev/");
  }
  // The order is by bytes, not by number: "/dev/ttyUSB10" comes before "/dev/ttyUSB2".
  std::stable_sort(out.begin(), out.end(), [](const QueueDevice& a, const QueueDevice& b) {
    // "serial ({path})" byte by byte: the common prefix drops out, but ")"
    // still compares against the longer path's next byte.
    return "serial (" + a.queue.substr(4) + ")" < "serial (" + b.queue.substr(4) + ")";
  });
  return out;
}

std::vector<QueueDevice> list_serial_ports() { return list_serial_ports("/dev", "/sys/class/tty"); }

std::vector<QueueDevice> list_serial_ports(const std::string& dev_root, const std::string& sys_tty_root) {
  SerialSnapshot snapshot = read_serial_snapshot(dev_root, sys_tty_root);
  if (snapshot.dev_error) {
    log::warn(log_target, "serial: could not list ports ({})", *snapshot.dev_error);
    return {};
  }
  return serial_ports_from(snapshot);
}

}  // namespace zeft::transport
