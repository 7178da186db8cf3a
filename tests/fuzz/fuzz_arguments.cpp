// Command arguments as the bridge hands them over: the text parsed as the
// window's message is, then every kind of reader on the keys commands use.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "lib/arguments.hpp"
#include "plot_json/job_json.hpp"

namespace {

// A list of texts, refused item by item as the command readers do.
std::expected<std::vector<std::string>, std::string> read_texts(const zeft::Json& v) {
  if (!v.is_array()) return std::unexpected(zeft::invalid_type_reason(v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) return std::unexpected(zeft::invalid_type_reason(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zeft::Json object = zeft::Json::parse(text, nullptr, false);
  if (object.is_discarded()) return 0;
  const zeft::Arguments args("fuzz_command", std::move(object));
  for (const char* key : {"id", "driverId", "job", "device", "blank", "machine", "ids", "n"}) {
    (void)args.value(key);
    (void)args.text(key);
    (void)args.boolean(key);
    (void)args.optional_text(key);
    (void)args.unsigned_integer(key);
    (void)args.u32_list(key);
    (void)args.record<std::vector<std::string>>(key, read_texts);
    (void)args.record<double>(key, zeft::read_number<double>);
  }
  namespace json = zeft::plotter::json;
  (void)args.record<zeft::plotter::PlotJob>("job", json::read_plot_job);
  (void)args.record<zeft::plotter::PlotDevice>("device", json::read_plot_device);
  (void)args.record<zeft::plotter::Blank>("blank", json::read_blank);
  (void)args.optional_record<zeft::plotter::MachineJobSettings>("machine", json::read_machine_job_settings);
  return 0;
}
