/*
 * Writes a quadtree as indented text, parent before children, so that two trees can be compared as
 * strings. Records appear in their stored order, so a mere change of order within a node also
 * changes the text.
 */
#include "collision_detection/dump.hpp"

#include "geometry/float_text.hpp"

namespace colvane {

namespace {

std::string rect_text(const Rect& r) {
  return fmt::format("[{}, {}, {}, {}]", float_text(r.x_min), float_text(r.y_min), float_text(r.x_max),
                     float_text(r.y_max));
}

const char* presence_text(QTHazPresence p) {
  switch (p) {
    case QTHazPresence::None: return "None";
    case QTHazPresence::Partial: return "Partial";
    case QTHazPresence::Entire: return "Entire";
  }
  return "?";
}

// Appends to one shared string through the recursion. Nodes indent by two spaces per level and
// their records by two more, so a record at depth 1 starts after four spaces.
void dump_node(const QTNode& node, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += fmt::format("{}node {} level {} partial_edges {}\n", indent, rect_text(node.rect), node.level,
                     node.hazards.n_partial_edges());
  for (const QTHazard& r : node.hazards.records()) {
    out += fmt::format("{}  {} {}v{} {}", indent, debug_text(r.entity), r.key.index, r.key.version,
                       presence_text(r.presence));
    if (r.presence == QTHazPresence::Partial) out += fmt::format(" edges {} box {}", r.edges.size(), rect_text(r.bbox));
    out += "\n";
  }
  if (node.children) {
    for (const QTNode& child : *node.children) dump_node(child, depth + 1, out);
  }
}

}  // namespace

std::string dump_tree(const QTNode& root) {
  std::string out;
  dump_node(root, 0, out);
  return out;
}

}  // namespace colvane
