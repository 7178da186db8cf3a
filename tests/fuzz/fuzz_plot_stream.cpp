// Plot streams read back the way the machine would, for an HP-GL and a DM/PL
// driver (the first byte picks which); the rest of the input is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/parse_driver.hpp"
#include "read/read_stream.hpp"

namespace {

zeft::plotter::Driver shipped(const char* name) {
  const std::string path = std::string(ZEFT_FUZZ_DRIVERS) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = zeft::plotter::parse_driver(text);
  if (!parsed) {
    std::cerr << path << " does not load: " << parsed.error().message << "\n";
    std::abort();
  }
  return parsed->driver;
}

const std::vector<zeft::plotter::Driver>& drivers() {
  static const std::vector<zeft::plotter::Driver> all = {shipped("generic-hpgl.toml"), shipped("generic-dmpl.toml"),
                                                         shipped("generic-dmpl-ecn.toml")};
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& all = drivers();
  const auto& driver = all[data[0] % all.size()];
  (void)zeft::plotter::read_stream(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), driver);
  return 0;
}
