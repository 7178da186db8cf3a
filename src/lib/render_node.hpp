#pragma once
// Whether this computer offers a graphics processor to draw with: a DRM
// render node (renderD128, ...) in the device folder. Without one, OpenGL is
// the processor-run software rasteriser, and the webview's accelerated
// compositing through it costs seconds before the first frame (every shader
// is compiled by LLVM) where painting without it costs nothing extra.
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace zeft {

inline constexpr const char* drm_device_folder = "/dev/dri";

// True when `folder` holds an entry named renderD<number>; a missing or
// unreadable folder holds none.
bool has_render_node(const std::filesystem::path& folder = drm_device_folder);

using EnvironmentSetting = std::pair<std::string_view, std::string_view>;

// What keeps OpenGL closed at start when there is no render node: the page is
// then painted without accelerated compositing, so GTK's GLX set-up and
// WebKit's DMA-BUF renderer have nothing to draw, yet each would load and set
// up the software rasteriser (and its code generator) on the main thread
// before the page's web process is started. With a render node: nothing.
std::vector<EnvironmentSetting> software_painting_environment(bool render_node);

// Sets each of software_painting_environment(render_node) in this process's
// environment (which the web processes inherit), keeping any value the user
// has set already. Call before GTK is set up.
void apply_software_painting_environment(bool render_node);

}  // namespace zeft
