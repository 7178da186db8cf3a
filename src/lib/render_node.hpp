#pragma once
// Whether this computer offers a graphics processor to draw with: a DRM
// render node (renderD128, ...) in the device folder. Without one, OpenGL is
// the processor-run software rasteriser, and the webview's accelerated
// compositing through it costs seconds before the first frame (every shader
// is compiled by LLVM) where painting without it costs nothing extra.
#include <filesystem>

namespace zeft {

inline constexpr const char* drm_device_folder = "/dev/dri";

// True when `folder` holds an entry named renderD<number>; a missing or
// unreadable folder holds none.
bool has_render_node(const std::filesystem::path& folder = drm_device_folder);

}  // namespace zeft
