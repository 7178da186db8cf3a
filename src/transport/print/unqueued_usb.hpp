#pragma once
// USB printers the print service can see that have no queue yet, and making
// the plotter's queue for one of them.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"
#include "transport/transport_limits.hpp"

namespace zeft::transport {

inline constexpr std::string_view plotter_queue_name = "ZEFT_plotter";
inline constexpr std::string_view plotter_queue_model = "drv:///sample.drv/generic.ppd";

struct UnqueuedDevice {
  std::string target;  // the device URI as the print service names it ("usb://...")
  std::string label;   // text for people

  bool operator==(const UnqueuedDevice&) const = default;
};

Json to_json(const UnqueuedDevice& device);

// "usb://Graphtec/CE6000-60%20Plus?serial=12" -> "Graphtec CE6000-60 Plus".
std::string unqueued_label(std::string_view uri);

// The devices of `lpinfo --include-schemes usb -v` output that no queue of
// `lpstat -v` output points at, in lpinfo's order.
std::vector<UnqueuedDevice> parse_unqueued(std::string_view lpinfo_out, std::string_view lpstat_out);

// Runs both tools (8 s each); a tool that does not answer gives no devices
// (lpinfo) or no existing queues (lpstat).
std::vector<UnqueuedDevice> list_unqueued_usb(const TransportLimits& limits = {});

// Makes (or re-points) the queue "ZEFT_plotter" for `target`, which must be in
// the unqueued list. The rejection is the whole coded text.
std::expected<std::string, std::string> make_plotter_queue(std::string_view target,
                                                           const TransportLimits& limits = {});

}  // namespace zeft::transport
