// Driver descriptions as the shop installs them: any bytes through the TOML
// reader, the driver reader and the validation, as `plot_install_driver` does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/calibration.hpp"
#include "driver/parse_driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = zeft::plotter::parse_driver(text);
  if (!parsed) {
    // The refusal's display text is built from the file text as well.
    volatile std::size_t shown = parsed.error().message.size();
    (void)shown;
  }
  // Calibration files go through the same reader.
  (void)zeft::plotter::read_calibration_toml(text);
  return 0;
}
