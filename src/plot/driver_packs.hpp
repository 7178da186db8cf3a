#pragma once
// Operating-system driver packs for USB-serial bridges and makers' USB
// interfaces. This platform's own drivers cover those devices, so there is
// nothing to list and nothing to install.
#include <string>
#include <string_view>

#include "lib/command.hpp"

namespace zeft::plot {

// The pack ids a platform with installable packs knows ("usb-serial", "summa", "mimaki").
bool is_driver_pack_id(std::string_view id);

// [] always.
Outcome usb_seen_command(const Call& call);
// [] always.
Outcome drivers_missing_command(const Call& call);
// `id`: always a coded rejection, "ZEFT_UNAVAILABLE: driver installation is
// Windows only" for a known pack, "ZEFT_BAD_INPUT: no such driver" otherwise.
Outcome driver_pack_install_command(const Call& call);

}  // namespace zeft::plot
