/*
 * Exercises the import with small hand-made jobs and with 300 generated outlines. square_item and
 * instance_of build the input, and import_error reduces a result to its text so that refusals can
 * be compared in a table. The last test drives import_in_parallel directly, with converters that
 * count, fail or throw in place of real items. Where scheduling matters, tbb::global_control holds
 * the pool to one thread.
 */
#include "io/import.hpp"

#include <numbers>
#include <random>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "geometry/broken_invariant.hpp"
#include "io/capture_sink_for_tests.hpp"
#include "io/parallel_import.hpp"

namespace colvane {
namespace {

// The side defaults to 1 so that an item's total area equals its demand.
ExternalItem square_item(std::size_t id, std::uint64_t demand, float side = 1.0f) {
  ExternalItem e;
  e.shape.value = ExternalShape::Rectangle{0.0f, 0.0f, side, side};
  e.id = id;
  e.demand = demand;
  return e;
}

ExtSPInstance instance_of(std::vector<ExternalItem> items, float height = 10.0f) {
  return ExtSPInstance{"job", std::move(items), height};
}

// Success yields a marker that matches none of the expected messages, so a case that wrongly
// imports shows up in the comparison.
std::string import_error(const ExtSPInstance& x) {
  auto r = import_instance(x, InstanceConfig{});
  return r ? "<imported>" : r.error();
}

TEST(ImportInstance, SortsByIdAndDerivesTheStrip) {
  // Ids arrive as 2, 0, 1 and only id 2 has side 3. Finding area 9 at position 2 shows that the
  // sort moved whole records, not just ids.
  auto r = import_instance(instance_of({square_item(2, 1, 3.0f), square_item(0, 3), square_item(1, 1)}, 2.0f),
                           InstanceConfig{});
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r->items[i].id, i);
  EXPECT_EQ(r->items[2].input_shape->shape->area, 9.0f);
  EXPECT_EQ(r->strip.height, 2.0f);
  // Demand times area gives 3, 1 and 9, together 13, and height 2 makes that 6.5. These values are
  // exact in float, so plain equality works.
  EXPECT_EQ(r->strip.width, (3.0f + 1.0f + 9.0f) / 2.0f);
  EXPECT_EQ(r->strip.container_shape_config, ShapeModifyConfig{});
  EXPECT_EQ(r->strip.config, CDEConfig{});
  // Two unit squares, demands 3 and 1, height 2: width 2.
  auto w = import_instance(instance_of({square_item(0, 3), square_item(1, 1)}, 2.0f), InstanceConfig{});
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->strip.width, 2.0f);
}

TEST(ImportInstance, RefusalsInTheirOrder) {
  struct Case {
    const char* what;
    ExtSPInstance x;
    const char* text;
  };
  // The case with id 1 and height 0 has two faults, and its text fixes that ids are checked first.
  // The duplicate ids 1, 0, 1 are reported after sorting, as 0, 1, 1.
  const Case cases[] = {
      {"gap in the ids", instance_of({square_item(0, 1), square_item(1, 1), square_item(3, 1)}),
       "All items should have consecutive IDs starting from 0. IDs: [0, 1, 3]"},
      {"duplicate ids", instance_of({square_item(1, 1), square_item(0, 1), square_item(1, 2)}),
       "All items should have consecutive IDs starting from 0. IDs: [0, 1, 1]"},
      {"ids before height", instance_of({square_item(1, 1)}, 0.0f),
       "All items should have consecutive IDs starting from 0. IDs: [1]"},
      {"all demands 0", instance_of({square_item(0, 0), square_item(1, 0)}),
       "ExtSPInstance must have at least one item with positive demand"},
      {"height 0", instance_of({square_item(0, 1)}, 0.0f), "strip height must be positive"},
      {"height NaN", instance_of({square_item(0, 1)}, std::nanf("")), "strip height must be positive"},
      {"zero-width rectangle", instance_of({[] {
                                  ExternalItem e = square_item(0, 1);
                                  e.shape.value = ExternalShape::Rectangle{1.0f, 2.0f, 0.0f, 3.0f};
                                  return e;
                                }()}),
       "invalid rectangle, x_min: 1.0, x_max: 1.0, y_min: 2.0, y_max: 5.0"},
      {"multipolygon", instance_of({[] {
                          ExternalItem e = square_item(0, 1);
                          // Even without polygons in it, this kind of shape is refused.
                          e.shape.value = ExternalShape::Multi{};
                          return e;
                        }()}),
       "No support for multipolygons yet"},
  };
  for (const auto& c : cases) EXPECT_EQ(import_error(c.x), c.text) << c.what;
  // Demand 0 drops the item before the id check.
  auto r = import_instance(instance_of({square_item(0, 1), square_item(1, 1), square_item(3, 0)}), InstanceConfig{});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->items.size(), 2u);
}

TEST(ImportItem, RotationTable) {
  using K = AllowedRotations::Kind;
  struct Case {
    std::optional<std::vector<float>> degrees;
    AllowedRotations expected;
  };
  const Case cases[] = {
      {std::nullopt, {K::AnyAngle, {}}},
      {std::vector<float>{}, {K::NoRotation, {}}},
      {std::vector<float>{0.0f}, {K::NoRotation, {}}},
      {std::vector<float>{-0.0f}, {K::NoRotation, {}}},
      // 90 x 0.017453292 in single precision rounds to the float just above 1.5707963.
      {std::vector<float>{0.0f, 90.0f}, {K::AngleList, {0.0f, 90.0f * 0.017453292f}}},
      {std::vector<float>{180.0f}, {K::AngleList, {180.0f * 0.017453292f}}},
  };
  for (const auto& c : cases) EXPECT_EQ(import_rotations(c.degrees), c.expected);
  ExternalItem e = square_item(0, 1);
  e.allowed_orientations = std::vector<float>{0.0f, 90.0f};
  auto item = import_item(e, InstanceConfig{});
  ASSERT_TRUE(item.has_value());
  // The tolerance is about one float step near 1.57, which leaves room for the rounding of the
  // product.
  EXPECT_NEAR(item->allowed_rotations.angles[1], 1.5707963f, 1.2e-7f);
}

TEST(ImportItem, CentredPreparedAndWithSurrogate) {
  ExternalItem e;
  // A 4 by 2 rectangle away from the origin, with its first point repeated at the end. Its
  // centroid is (12, 11), hence the expected shift and a centred box from (-2, -1) to (2, 1).
  e.shape.value = ExternalShape::Simple{{{10, 10}, {14, 10}, {14, 12}, {10, 12}, {10, 10}}};
  e.id = 0;
  e.demand = 2;
  auto item = import_item(e, InstanceConfig{});
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(item->input_shape->pre_transform, (DTransformation{-12.0f, -11.0f, 0.0f}));
  EXPECT_EQ(item->input_shape->shape->points.front(), (Point{10, 10}));  // the input stays as given
  EXPECT_EQ(item->input_shape->mode, ShapeModifyMode::Grow);
  EXPECT_EQ(item->input_shape->config.simplify_tolerance, 0.001f);
  EXPECT_EQ(item->shape->bbox, (Rect{-2, -1, 2, 1}));
  ASSERT_TRUE(item->shape->surrogate.has_value());
  EXPECT_EQ(item->surrogate_config, standard_sp_surrogate_config);
  EXPECT_EQ(item->demand, 2u);
}

TEST(ImportItem, HolesAreIgnoredWithOneWarnLinePerItem) {
  test::ScopedCapture capture(log::Level::Warn);
  ExternalItem holed = square_item(0, 1);
  // The hole lies inside a 4 by 4 square, so an area of exactly 16 below means nothing was
  // subtracted for it.
  holed.shape.value = ExternalShape::WithHoles{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 1}, {2, 2}}}};
  ExternalItem holed2 = holed;
  holed2.id = 1;
  auto r = import_instance(instance_of({holed, holed2, square_item(2, 1)}), InstanceConfig{});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->items[0].input_shape->shape->area, 16.0f);
  const auto records = capture.sink().records();
  // Three items give two records because the rectangle has no holes. Worker threads may write them
  // in either order, so the loop expects the same content from both.
  ASSERT_EQ(records.size(), 2u);
  for (const auto& rec : records) {
    EXPECT_EQ(rec.target, "colvane::io::import");
    EXPECT_EQ(rec.level, log::Level::Warn);
    EXPECT_EQ(rec.message, "No native support for polygons yet, ignoring the holes");
  }
}

// The fixed seed repeats the same outlines on each call with the same n. Corner counts run from 5
// (id 0) to 21 (id 16), demands from 1 to 3.
std::vector<ExternalItem> generated_items(int n) {
  std::mt19937 rng(8104);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<ExternalItem> items;
  for (int id = 0; id < n; ++id) {
    ExternalItem e;
    e.id = static_cast<std::size_t>(id);
    e.demand = 1 + static_cast<std::uint64_t>(id % 3);
    std::vector<Point> pts;
    const int k = 5 + id % 17;
    for (int j = 0; j < k; ++j) {
      // Corner j stays in the first 0.8 of its own sector, so the angles increase and the edges do
      // not cross. With 5 corners the widest gap is 1.8 x 72 = 129.6 degrees, below 180, which
      // keeps the centre inside.
      const float a = 6.2831853f * (static_cast<float>(j) + 0.8f * unit(rng)) / static_cast<float>(k);
      const float r = 5.0f + 10.0f * unit(rng);
      pts.push_back({50.0f + r * std::cos(a), 20.0f + r * std::sin(a)});
    }
    e.shape.value = ExternalShape::Simple{pts};
    items.push_back(e);
  }
  return items;
}

TEST(ImportInstance, OneThreadAndAllThreadsGiveTheSameItems) {
  const ExtSPInstance x = instance_of(generated_items(300), 100.0f);
  const auto run = [&] {
    auto r = import_instance(x, InstanceConfig{});
    EXPECT_TRUE(r.has_value());
    return std::move(*r);
  };
  StripInstance single;
  {
    // Limits the pool until the block ends, so the second run has to stay outside it to use the
    // normal parallelism.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    single = run();
  }
  const StripInstance all = run();
  ASSERT_EQ(single.items.size(), all.items.size());
  EXPECT_EQ(single.strip, all.strip);
  for (std::size_t i = 0; i < all.items.size(); ++i) {
    EXPECT_EQ(single.items[i].id, i);
    // Exact equality is meant: one task computes an item from its own input alone, so scheduling
    // must not change any coordinate.
    EXPECT_EQ(single.items[i].shape->points, all.items[i].shape->points) << i;
    EXPECT_EQ(single.items[i].shape->surrogate->poles, all.items[i].shape->surrogate->poles) << i;
    EXPECT_EQ(single.items[i].input_shape->pre_transform, all.items[i].input_shape->pre_transform) << i;
  }
  const auto clones = clone_items(all.items);
  EXPECT_EQ(clones[0].shape.get(), all.items[0].shape.get());
}

TEST(ParallelImport, FirstFailureStopsTheRestAndBrokenInvariantsReachTheCaller) {
  {
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    std::atomic<int> converted{0};
    auto r = import_in_parallel<int>(200, [&](std::size_t i) -> std::expected<int, std::string> {
      converted.fetch_add(1);
      if (i == 0) return std::unexpected(std::string("first"));
      return static_cast<int>(i);
    });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "first");
    // The converter counts each input it is given, so a total below 200 shows that some were
    // skipped after the failure.
    EXPECT_LT(converted.load(), 200);
  }
  auto ok = import_in_parallel<int>(100, [](std::size_t i) -> std::expected<int, std::string> {
    return static_cast<int>(i) * 2;
  });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ((*ok)[99], 198);
  try {
    (void)import_in_parallel<int>(100, [](std::size_t i) -> std::expected<int, std::string> {
      // Unlike an error result, an exception is not stored as text: it leaves parallel_for and
      // reaches the catch below with its type and message.
      if (i == 37) throw BrokenInvariant("broken in a task");
      return 0;
    });
    FAIL() << "no exception";
  } catch (const BrokenInvariant& e) {
    EXPECT_EQ(e.message(), "broken in a task");
  }
}

}  // namespace
}  // namespace colvane
