#include "transport/print/unqueued_usb.hpp"

#include <algorithm>

#include "lib/utf8.hpp"
#include "transport/print/print_tools.hpp"
#include "transport/text.hpp"

namespace zeft::transport {

namespace {

// Goes through the text once and does not search what it has put in. `from` must not be empty: it
// would match at each position and move `at` by nothing, so the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(from)) {
      out += to;
      at += from.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace

Json to_json(const UnqueuedDevice& d) {
  Json j;
  j["target"] = d.target;
  j["label"] = d.label;
  return j;
}

std::string unqueued_label(std::string_view uri) {
  std::string_view rest = uri.starts_with("usb://") ? uri.substr(6) : uri;
  // Without a '?', find gives npos and substr keeps the whole text. Of the percent escapes only
  // %20 is turned back below; others stay in the label as written.
  rest = rest.substr(0, rest.find('?'));
  return replace_all(replace_all(rest, "%20", " "), "/", " ");
}

std::vector<UnqueuedDevice> parse_unqueued(std::string_view lpinfo_out, std::string_view lpstat_out) {
  constexpr std::string_view prefix = "device for ";
  std::vector<std::string> existing;
  for (auto raw : lines_of(lpstat_out)) {
    auto line = trim(raw);
    if (!line.starts_with(prefix)) continue;
    auto rest = line.substr(prefix.size());
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    existing.emplace_back(trim(rest.substr(colon + 1)));
  }
  std::vector<UnqueuedDevice> out;
  for (auto line : lines_of(lpinfo_out)) {
    auto words = words_of(line);
    if (words.size() < 2) continue;
    auto uri = words[1];
    if (uri.size() <= 5 || !uri.starts_with("usb://")) continue;
    // URIs are compared whole, query included, so two devices that differ only in "?serial=" stay
    // apart.
    if (std::find(existing.begin(), existing.end(), uri) != existing.end()) continue;
    out.push_back(UnqueuedDevice{std::string(uri), unqueued_label(uri)});
  }
  return out;
}

std::vector<UnqueuedDevice> list_unqueued_usb(const TransportLimits& limits) {
  auto lpinfo = run_with_time_out("lpinfo", {"--include-schemes", "usb", "-v"}, limits.lpinfo, limits);
  if (!lpinfo) return {};
  auto lpstat = run_with_time_out("lpstat", {"-v"}, limits.lpstat_unqueued, limits);
  return parse_unqueued(utf8_lossy(lpinfo->out), lpstat ? utf8_lossy(lpstat->out) : std::string());
}

std::expected<std::string, std::string> make_plotter_queue(std::string_view target, const TransportLimits& limits) {
  auto devices = list_unqueued_usb(limits);
  // Only a target equal to a listed URI goes on to lpadmin.
  if (std::none_of(devices.begin(), devices.end(), [&](const UnqueuedDevice& d) { return d.target == target; })) {
    return std::unexpected(
        std::string("ZEFT_PLOT_NO_SUCH_DEVICE: that device is not one this computer lists without a queue"));
  }
  auto made = run_with_time_out("lpadmin",
                                {"-p", std::string(plotter_queue_name), "-E", "-v", std::string(target), "-m",
                                 std::string(plotter_queue_model)},
                                limits.lpadmin, limits);
  if (!made || !made->success) {
    return std::unexpected(std::string("ZEFT_PLOT_QUEUE_FAILED: lpadmin did not make the queue"));
  }
  return std::string(plotter_queue_name);
}

}  // namespace zeft::transport
