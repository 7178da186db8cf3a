/*
 * Puts the print functions behind commands: each body reads its argument, if it has one, calls one
 * function and turns the result into JSON. Having nothing to report is a reply of null or an empty
 * list, while a missing argument or a queue that could not be made is a rejection.
 */
#include "transport/print/print_commands.hpp"

#include "transport/print/print_queues.hpp"
#include "transport/print/printer_status.hpp"
#include "transport/print/unqueued_usb.hpp"

namespace zeft::transport {

Outcome plot_devices_command(const Call&) {
  // Created as an array so that an empty result answers [] and not null.
  Json list = Json::array();
  for (const auto& device : list_print_queues()) list.push_back(to_json(device));
  return reply(std::move(list));
}

Outcome plot_unqueued_command(const Call&) {
  Json list = Json::array();
  for (const auto& device : list_unqueued_usb()) list.push_back(to_json(device));
  return reply(std::move(list));
}

Outcome plot_make_queue_command(const Call& call) {
  auto target = call.args.text("target");
  if (!target) return reject(target.error());
  auto made = make_plotter_queue(*target);
  if (!made) return reject(made.error());
  return reply(Json(*made));
}

Outcome plot_default_printer_command(const Call&) {
  auto queue = default_printer();
  return reply(queue ? Json(*queue) : Json(nullptr));
}

Outcome plot_queue_state_command(const Call& call) {
  // Read outside the try, so a missing argument still rejects; only a failing lookup turns into
  // null.
  auto queue = call.args.text("queue");
  if (!queue) return reject(queue.error());
  // The UI polls this while it shows a queue: a body that fails answers
  // "nothing known" like a tool that does not answer.
  try {
    auto state = queue_state(*queue);
    return reply(state ? to_json(*state) : Json(nullptr));
  } catch (...) {
    return reply(Json(nullptr));
  }
}

}  // namespace zeft::transport
