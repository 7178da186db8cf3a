/*
 * Turns the arguments of one call into a mask, has it traced and answers with the contours as
 * JSON. The first step that fails ends the call, and its error becomes the rejection.
 */
#include "trace/trace_commands.hpp"

#include "tracer/trace_image.hpp"

namespace zeft::trace {

Outcome trace_image_command(const Call& call) {
  TraceMask mask;
  // Runs, width and height are read in this order, so with several missing the error names the
  // earliest.
  auto runs = call.args.u32_list("runs");
  if (!runs) return reject(runs.error());
  mask.runs = std::move(*runs);
  auto width = call.args.unsigned_integer("width");
  if (!width) return reject(width.error());
  mask.width = *width;
  auto height = call.args.unsigned_integer("height");
  if (!height) return reject(height.error());
  mask.height = *height;

  auto contours = trace_image(mask);
  if (!contours) return reject(contours.error());
  Json out = Json::array();
  for (TracedContour& c : *contours) out.push_back(Json{{"d", std::move(c.d)}, {"x", c.x}, {"y", c.y}});
  return zeft::reply(std::move(out));
}

}  // namespace zeft::trace
