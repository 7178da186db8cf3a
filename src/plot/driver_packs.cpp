/*
 * Answers the driver pack commands on a platform with nothing to install: both listings reply with
 * an empty array, and an install request is rejected whatever id it carries.
 */
#include "plot/driver_packs.hpp"

namespace zeft::plot {

bool is_driver_pack_id(std::string_view id) { return id == "usb-serial" || id == "summa" || id == "mimaki"; }

Outcome usb_seen_command(const Call&) { return reply(Json::array()); }

Outcome drivers_missing_command(const Call&) { return reply(Json::array()); }

Outcome driver_pack_install_command(const Call& call) {
  auto id = call.args.text("id");
  if (!id) return reject(id.error());
  if (is_driver_pack_id(*id)) return reject(coded_text("ZEFT_UNAVAILABLE", "driver installation is Windows only"));
  return reject(coded_text("ZEFT_BAD_INPUT", "no such driver"));
}

}  // namespace zeft::plot
