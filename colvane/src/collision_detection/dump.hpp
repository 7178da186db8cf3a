#pragma once
// Text dumps of the engine's structures, for tests that compare structure
// before and after a change.
#include <string>

#include "collision_detection/qt_node.hpp"
#include "collision_detection/slot_map.hpp"

namespace colvane {

// Every node (rectangle, level) with its records (entity, key, presence,
// edge count, box) and children, indented by depth.
std::string dump_tree(const QTNode& root);

// Slot count, every slot's version and the free list from its front.
template <class T, class Key>
std::string dump_slot_map(const SlotMap<T, Key>& map) {
  std::string out = fmt::format("slots {} len {}\n", map.slot_count(), map.size());
  for (std::size_t i = 0; i < map.slot_count(); ++i) out += fmt::format("  {}: v{}\n", i, map.slot_version(i));
  out += "free:";
  for (std::uint32_t i : map.free_list()) out += fmt::format(" {}", i);
  out += "\n";
  return out;
}

}  // namespace colvane
