/*
 * Looks for a DRM render node by entry name alone and, when told there is none, sets environment
 * variables that have no value yet. The answer travels as a flag, so nothing is stored between the
 * two steps.
 */
#include "lib/render_node.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace zeft {

namespace {

bool is_render_node_name(std::string_view name) {
  constexpr std::string_view prefix = "renderD";
  // A bare "renderD" is refused here, since the digit loop would accept an empty remainder.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool has_render_node(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code overload reports a missing folder without throwing.
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (is_render_node_name(it->path().filename().native())) return true;
  }
  return false;
}

std::vector<EnvironmentSetting> software_painting_environment(bool render_node) {
  if (render_node) return {};
  return {{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
}

void apply_software_painting_environment(bool render_node) {
  for (const auto& [name, value] : software_painting_environment(render_node)) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 0);
  }
}

}  // namespace zeft
