#pragma once
// The body of trace_image (sync, arguments `runs`, `width`, `height`).
#include "lib/command.hpp"

namespace zeft::trace {

// Replies the list of traced contours [{"d", "x", "y"}, …]; rejects a mask
// of the wrong size or whose runs do not fill it with a bare text.
Outcome trace_image_command(const Call& call);

}  // namespace zeft::trace
