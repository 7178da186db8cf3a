/*
 * Turns external items into Items on worker threads and builds one strip instance from them.
 * import_item handles a single item: outline, centring transform, prepared shape, surrogate, then
 * rotations and demand. import_instance_within runs it once per item and lets a failure or a
 * passed deadline stop the others through a shared flag. After the tasks have ended, the calling
 * thread sorts, filters and checks the list and computes the strip width.
 */
#include "io/import.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "geometry/broken_invariant.hpp"
#include "io/log.hpp"
#include "io/parallel_import.hpp"

#include <atomic>
#include <mutex>

#include <tbb/parallel_for.h>

namespace colvane {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

std::expected<SimplePolygon, std::string> outline_of(const ExternalShape& shape, const WorkLimit* limit) {
  if (const auto* r = std::get_if<ExternalShape::Rectangle>(&shape.value)) {
    // The far corner is computed from origin and size, so x_min 1 with width 0 gives x_max 1,
    // which Rect::create refuses.
    auto rect = Rect::create(r->x_min, r->y_min, r->x_min + r->width, r->y_min + r->height);
    if (!rect) return std::unexpected(rect.error());
    return polygon_from_rect(*rect);
  }
  if (const auto* s = std::get_if<ExternalShape::Simple>(&shape.value)) return polygon_from_points(s->points, limit);
  if (const auto* h = std::get_if<ExternalShape::WithHoles>(&shape.value)) {
    log::warn(log::target_import, "No native support for polygons yet, ignoring the holes");
    return polygon_from_points(h->outer, limit);
  }
  return std::unexpected(std::string("No support for multipolygons yet"));
}

}  // namespace

AllowedRotations import_rotations(const std::optional<std::vector<float>>& degrees) {
  if (!degrees) return AllowedRotations{AllowedRotations::Kind::AnyAngle, {}};
  // -0.0f compares equal to 0.0f and lands here too. A single angle such as 180 goes on to the
  // list below.
  if (degrees->empty() || (degrees->size() == 1 && (*degrees)[0] == 0.0f)) {
    return AllowedRotations{AllowedRotations::Kind::NoRotation, {}};
  }
  AllowedRotations r{AllowedRotations::Kind::AngleList, {}};
  r.angles.reserve(degrees->size());
  for (float d : *degrees) r.angles.push_back(d * degrees_to_radians);
  return r;
}

std::expected<Item, std::string> import_item(const ExternalItem& item, const InstanceConfig& config,
                                             const WorkLimit* limit) {
  auto outline = outline_of(item.shape, limit);
  if (!outline) return std::unexpected(outline.error());
  // The centroid must be read before the outline is moved into the shared input. For a rectangle
  // from (10, 10) to (14, 12) it is (12, 11), so the translation is (-12, -11).
  const Point c = polygon_centroid(*outline);
  const DTransformation pre = DTransformation::from_valid(0.0f, -c.x, -c.y);
  auto input = std::make_shared<InputShape>();
  input->shape = std::make_shared<const SimplePolygon>(std::move(*outline));
  input->pre_transform = pre;
  input->config = ShapeModifyConfig{config.simplify_tolerance, config.offset_distance, config.concavity_closing};
  input->mode = ShapeModifyMode::Grow;
  auto prepared = prepare_shape(*input, limit);
  if (!prepared) return std::unexpected(prepared.error());
  // The surrogate is added while the prepared polygon is still mutable; below it moves into a
  // shared const shape.
  if (auto s = generate_surrogate(*prepared, config.cde.item_surrogate_config, limit); !s) return std::unexpected(s.error());
  Item out;
  out.allowed_rotations = import_rotations(item.allowed_orientations);
  out.input_shape = std::move(input);
  out.shape = std::make_shared<const SimplePolygon>(std::move(*prepared));
  out.id = item.id;
  out.surrogate_config = config.cde.item_surrogate_config;
  out.demand = item.demand;
  return out;
}

std::expected<StripInstance, std::string> import_instance(const ExtSPInstance& instance, const InstanceConfig& config) {
  auto imported = import_instance_within(instance, config, WorkLimit{});
  if (!imported) return std::unexpected(std::move(imported.error().text));
  return std::move(*imported);
}

std::expected<StripInstance, ImportFailure> import_instance_within(const ExtSPInstance& instance,
                                                                   const InstanceConfig& config,
                                                                   const WorkLimit& limit) {
  // One task per item. The first failure stored wins; from then on the items
  // not started are skipped and the ones running are abandoned.
  const std::size_t n = instance.items.size();
  // Each task writes only its own slot, so the slots need no lock and keep the order of the
  // external list.
  std::vector<std::optional<Item>> results(n);
  std::mutex failure_mutex;
  std::optional<std::string> failure;
  // At most one of failure and timed_out is ever set: each is written under the mutex and only
  // while the other is empty.
  std::optional<std::size_t> timed_out;
  std::atomic<bool> abandoned{false};
  const WorkLimit item_limit = limit.with_abandon_flag(&abandoned);
  tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
    // An item not yet started when the deadline passed was not running then.
    if (abandoned.load(std::memory_order_acquire) || limit.passed()) return;
    try {
      std::expected<Item, std::string> r = import_item(instance.items[i], config, &item_limit);
      if (!r) {
        std::lock_guard lock(failure_mutex);
        if (!failure && !timed_out) failure = std::move(r.error());
        abandoned.store(true, std::memory_order_release);
        return;
      }
      results[i].emplace(std::move(*r));
    } catch (const PreparationStopped& stopped) {
      // The flag stopped this item, not the deadline. The task that raised the flag accounts for
      // the outcome, so the slot just stays empty.
      if (!stopped.timed_out()) return;
      std::lock_guard lock(failure_mutex);
      // Several items may stop at the deadline, and the lowest position is kept: if 7 reports
      // first and 3 later, min(7, 3) stores 3.
      if (!failure) timed_out = std::min(timed_out.value_or(i), i);
      abandoned.store(true, std::memory_order_release);
    } catch (...) {
      // Raised before rethrowing so that items still running can stop early; TBB then hands the
      // exception to the caller.
      abandoned.store(true, std::memory_order_release);
      throw;
    }
  });
  if (timed_out) return std::unexpected(ImportFailure{"the preparation ran out of time", timed_out});
  if (failure) return std::unexpected(ImportFailure{std::move(*failure), std::nullopt});
  // Every item was started: a deadline that passed before some of them
  // started leaves them missing without a stopped one to name.
  for (std::size_t i = 0; i < n; ++i) {
    if (!results[i]) return std::unexpected(ImportFailure{"the preparation ran out of time", i});
  }
  const auto fail = [](std::string text) { return std::unexpected(ImportFailure{std::move(text), std::nullopt}); };
  std::vector<Item> items;
  items.reserve(n);
  for (auto& r : results) items.push_back(std::move(*r));
  // Sorting and dropping zero demands must both precede the id check, which compares id with
  // position: ids 0, 1, 3 pass if 3 has demand 0.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
  std::erase_if(items, [](const Item& i) { return i.demand == 0; });
  std::vector<std::size_t> ids;
  ids.reserve(items.size());
  for (const Item& i : items) ids.push_back(i.id);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (ids[k] != k) {
      return fail(
          fmt::format("All items should have consecutive IDs starting from 0. IDs: [{}]", fmt::join(ids, ", ")));
    }
  }
  if (items.empty()) return fail(std::string("ExtSPInstance must have at least one item with positive demand"));
  // Negated so that NaN, which fails every ordered comparison, is refused along with zero and
  // negative heights.
  if (!(instance.strip_height > 0.0f)) return fail(std::string("strip height must be positive"));
  float total_area = 0.0f;
  // Uses the outline as given, not the prepared shape. Areas 1, 1 and 9 with demands 3, 1 and 1
  // add up to 13, so height 2 gives width 6.5.
  for (const Item& i : items) total_area += static_cast<float>(i.demand) * i.input_shape->shape->area;
  const float width = total_area / instance.strip_height;
  if (!(width > 0.0f)) return fail(std::string("strip width must be positive"));
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].id != k) throw BrokenInvariant("All items should have consecutive IDs starting from 0");
  }
  return StripInstance{std::move(items), Strip{config.cde, instance.strip_height, width, ShapeModifyConfig{}}};
}

std::vector<Item> clone_items(const std::vector<Item>& items) { return items; }

}  // namespace colvane
