/*
 * Checks shape simplification, notch closing and the whole preparation on small outlines whose
 * areas can be worked out by hand, then on seeded random ones. The fixed cases compare exact
 * vertex lists, so they also pin which candidate wins and which index a replacement point takes.
 * Captured log messages show which stages ran and how many vertices each one removed. The random
 * test checks what must hold for any grown outline: no lost area, no extra vertices, and every
 * input vertex inside or on the border of the result.
 */
#include "geometry/shape_modification.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "io/capture_sink_for_tests.hpp"

namespace colvane {
namespace {

// Uses EXPECT because the ASSERT macros return without a value and cannot be used here. After a
// failure an empty polygon is returned and the test carries on.
SimplePolygon make(std::vector<Point> pts) {
  auto s = SimplePolygon::create(std::move(pts));
  EXPECT_TRUE(s.has_value()) << (s ? "" : s.error());
  return s ? std::move(*s) : SimplePolygon{};
}

InputShape input_of(SimplePolygon shape, ShapeModifyConfig config, ShapeModifyMode mode,
                    DTransformation pre = DTransformation{}) {
  return InputShape{std::make_shared<const SimplePolygon>(std::move(shape)), pre, config, mode};
}

// Area 3, counter-clockwise, with its single concave corner at (1, 1).
const std::vector<Point> l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

TEST(SimplifyShape, LShapeKeepsItsCornersUnderTheTolerance) {
  test::ScopedCapture capture;
  // Dropping the concave corner adds a triangle of 0.5, and 0.5 / 3 = 16.7 % is over the 10 %
  // allowed.
  const SimplePolygon s = simplify_shape(make(l_shape), ShapeModifyMode::Grow, 0.1f);
  EXPECT_EQ(s.points, l_shape);
  EXPECT_EQ(capture.sink().messages(),
            std::vector<std::string>{"[PS] no simplification possible within area change constraints"});
}

TEST(SimplifyShape, LShapeLosesItsConcaveCornerAndStops) {
  test::ScopedCapture capture;
  // The first step brings the area to 3.5. The next cheapest adds another 0.5, and since change is
  // measured from the original 3, (4 - 3) / 3 = 33 % ends the run after one step.
  const SimplePolygon s = simplify_shape(make(l_shape), ShapeModifyMode::Grow, 0.2f);
  EXPECT_EQ(s.points, (std::vector<Point>{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}}));
  EXPECT_EQ(s.area, 3.5f);
  const auto records = capture.sink().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "colvane::geometry::shape_modification");
  EXPECT_EQ(records[0].level, log::Level::Info);
  EXPECT_EQ(records[0].message, "[PS] simplified from 6 to 5 edges with 16.667% area difference");
}

TEST(SimplifyShape, TrianglesAndCollinearPoints) {
  test::ScopedCapture capture;
  const std::vector<Point> tri{{0, 0}, {1, 0}, {0, 1}};
  // Even a tolerance of 100 % changes nothing, because simplification needs at least four points.
  EXPECT_EQ(simplify_shape(make(tri), ShapeModifyMode::Grow, 1.0f).points, tri);
  EXPECT_EQ(capture.sink().messages(),
            std::vector<std::string>{"[PS] no simplification possible within area change constraints"});
  // A collinear point costs no area, so it goes even at zero tolerance, as the bound is inclusive.
  // The square that remains offers only pairs with parallel outer edges, which never meet.
  const SimplePolygon sq = simplify_shape(make({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}), ShapeModifyMode::Grow, 0.0f);
  EXPECT_EQ(sq.points, (std::vector<Point>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  EXPECT_EQ(capture.sink().messages().back(), "[PS] simplified from 5 to 4 edges with 0.000% area difference");
}

TEST(SimplifyShape, ConvexPairGrowsAndShrinkCutsCorners) {
  // A cut corner: the pair (3, 0) and (4, 1) meets at (4, 0); replacing it adds 0.5.
  const SimplePolygon cut = make({{0, 0}, {3, 0}, {4, 1}, {4, 4}, {0, 4}});
  // The area grows from 15.5 to 16, a change of 3.2 %. X takes the earlier index of the pair, so
  // (4, 0) stands second in the list.
  const SimplePolygon grown = simplify_shape(cut, ShapeModifyMode::Grow, 0.05f);
  EXPECT_EQ(grown.points, (std::vector<Point>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  EXPECT_EQ(grown.area, 16.0f);
  // In Shrink mode convex corners count as concave: removing one loses area.
  // The cheapest cut costs 1.5 of 15.5.
  EXPECT_EQ(simplify_shape(cut, ShapeModifyMode::Shrink, 0.05f).points, cut.points);
  // 1.5 / 15.5 is 9.7 %, within 10 % but above the 5 % used just before.
  const SimplePolygon shrunk = simplify_shape(cut, ShapeModifyMode::Shrink, 0.1f);
  EXPECT_EQ(shrunk.area, 14.0f);
  // Both cuts cost 1.5; the reversed walk meets (4, 1) first.
  EXPECT_EQ(shrunk.points, (std::vector<Point>{{0, 0}, {3, 0}, {4, 4}, {0, 4}}));
}

// A 100 x 100 square with a notch 1 wide and 10 deep cut in from the top.
const std::vector<Point> notched{{0, 0},     {100, 0},   {100, 100}, {50.5f, 100},
                                 {50.5f, 90}, {49.5f, 90}, {49.5f, 100}, {0, 100}};

TEST(CloseConcavities, ThinNotchIsClosedByOneChord) {
  test::ScopedCapture capture;
  // Opposite corners of the square are about 141 apart, so 1 % allows a chord of about 1.41 and
  // the notch's mouth of 1 fits. The 0.5 % used further down allows only about 0.71.
  const SimplePolygon s = close_concavities(make(notched), ShapeModifyMode::Grow, 0.01f, 0.01f);
  // Only the vertices strictly between the chord's ends go. The two ends stay even though they now
  // lie on the straight top edge; removing them is left to simplify_shape.
  EXPECT_EQ(s.points, (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {50.5f, 100}, {49.5f, 100}, {0, 100}}));
  EXPECT_EQ(capture.sink().messages(),
            std::vector<std::string>{"[PS] [EXPERIMENTAL] closed 1 concavities closer than 1.000% of diameter and "
                                     "less than 1.000% of area, reducing vertices from 8 to 6"});
  // A chord longer than the distance bound closes nothing and logs nothing.
  test::ScopedCapture quiet;
  EXPECT_EQ(close_concavities(make(notched), ShapeModifyMode::Grow, 0.005f, 0.01f).points, notched);
  EXPECT_TRUE(quiet.sink().records().empty());
}

TEST(PrepareShape, ClosingNeedsATolerance) {
  ShapeModifyConfig config;
  config.concavity_closing = ConcavityClosing{0.01f, 0.01f};
  // The same ratios close this notch when close_concavities is called directly, so the unchanged
  // points show that the setting is ignored without a tolerance.
  const SimplePolygon p = *prepare_shape(input_of(make(notched), config, ShapeModifyMode::Grow));
  EXPECT_EQ(p.points, notched);
  // A container: Shrink, no tolerance: only copied (through its pre-transformation).
  const SimplePolygon c = *prepare_shape(input_of(make(notched), ShapeModifyConfig{}, ShapeModifyMode::Shrink));
  EXPECT_EQ(c.points, notched);
  EXPECT_EQ(c.area, make(notched).area);
  EXPECT_FALSE(c.surrogate.has_value());
  const SimplePolygon moved = *prepare_shape(
      input_of(make(l_shape), ShapeModifyConfig{}, ShapeModifyMode::Grow, DTransformation{-1.0f, -1.0f, 0.0f}));
  // The first vertex moves from (0, 0) to (-1, -1), and the bounding box has to move with the
  // points.
  EXPECT_EQ(moved.points[0], (Point{-1, -1}));
  EXPECT_EQ(moved.bbox, (Rect{-1, -1, 1, 1}));
}

TEST(PrepareShape, ItemConfigurationClosesADeepNotchAndDropsItsCollinearPoints) {
  test::ScopedCapture capture;
  ShapeModifyConfig config;
  config.simplify_tolerance = 0.001f;
  config.concavity_closing = ConcavityClosing{0.01f, 0.01f};
  // 60 deep: each of its concave corners costs 0.3 % of the area, too much
  // for simplification, but the notch is below 1 % and closes.
  const SimplePolygon deep = make({{0, 0}, {100, 0}, {100, 100}, {50.5f, 100}, {50.5f, 40}, {49.5f, 40},
                                   {49.5f, 100}, {0, 100}});
  const SimplePolygon p = *prepare_shape(input_of(deep, config, ShapeModifyMode::Grow));
  // After the notch is closed, (50.5, 100) and (49.5, 100) lie on the top edge and cost nothing,
  // so the second simplification removes both despite its tolerance of only 0.0001.
  EXPECT_EQ(p.points, (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  EXPECT_EQ(p.area, 10000.0f);
  // The three messages follow the order of the stages: simplify, close, simplify.
  EXPECT_EQ(capture.sink().messages(),
            (std::vector<std::string>{
                "[PS] no simplification possible within area change constraints",
                "[PS] [EXPERIMENTAL] closed 1 concavities closer than 1.000% of diameter and less than 1.000% of "
                "area, reducing vertices from 8 to 6",
                "[PS] simplified from 6 to 4 edges with 0.000% area difference"}));
  // The shallow notch is simplified away corner by corner only as far as the
  // tolerance allows: one concave corner (0.05 %) goes, the second would pass 0.1 %.
  const SimplePolygon shallow = *prepare_shape(input_of(make(notched), config, ShapeModifyMode::Grow));
  // The starting area is 9990 and one corner adds 5. A second would reach 10000, and 10 / 9990 is
  // 0.1001 %, just over the limit.
  EXPECT_EQ(shallow.area, 9995.0f);
}

// Takes the nearest point on each edge, not only the vertices. An outline without edges gives the
// largest float, which fails any bound.
float distance_to_outline(const SimplePolygon& s, Point p) {
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < s.n_points(); ++i) {
    best = std::min(best, std::sqrt(squared_distance(p, closest_point(s.edge(i), p))));
  }
  return best;
}

TEST(PrepareShape, GrownOutlinesContainTheirInputSeededProperty) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(20261216);
  ShapeModifyConfig config;
  config.simplify_tolerance = 0.001f;
  config.concavity_closing = ConcavityClosing{0.01f, 0.01f};
  int tested = 0;
  for (int round = 0; round < 60; ++round) {
    const int n = std::uniform_int_distribution<int>(5, 60)(rng);
    std::vector<float> angles;
    for (int i = 0; i < n; ++i) angles.push_back(std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng));
    // Sorting makes the vertices run counter-clockwise round the centre, and unique needs it too,
    // since it removes only adjacent duplicates. Two equal angles would put two vertices on one
    // ray from the centre.
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    std::vector<Point> pts;
    const float scale = std::uniform_real_distribution<float>(1.0f, 500.0f)(rng);
    for (float a : angles) {
      // Radii between 0.3 and 1 of the scale give jagged outlines with many concave corners.
      const float r = scale * std::uniform_real_distribution<float>(0.3f, 1.0f)(rng);
      // The offset keeps the outline away from the origin, so the centring transformation has real
      // work to do.
      pts.push_back({r * std::cos(a) + 1000.0f, r * std::sin(a) - 200.0f});
    }
    auto shape = SimplePolygon::create(pts);
    if (!shape) continue;  // e.g. a sliver without a pole
    const Point c = polygon_centroid(*shape);
    const DTransformation pre{-c.x, -c.y, 0.0f};
    const InputShape input = input_of(*shape, config, ShapeModifyMode::Grow, pre);
    const SimplePolygon prepared = *prepare_shape(input);
    ++tested;
    // The prepared outline is in centred coordinates, so it has to be compared with the input
    // moved in the same way.
    const SimplePolygon centred = transformed_clone(*shape, transformation_from_d(pre));
    // The slack covers rounding in the area sums; growing by itself must not lose area.
    EXPECT_GE(prepared.area, centred.area * (1.0f - 8 * geometry_epsilon)) << round;
    EXPECT_LE(prepared.n_points(), centred.n_points());
    for (const Point& p : centred.points) {
      // Input vertices that survive lie exactly on the border, where the inside test may go either
      // way, so a distance tiny relative to the diameter counts as contained.
      EXPECT_TRUE(point_in_polygon(prepared, p) || distance_to_outline(prepared, p) <= 1e-5f * prepared.diameter)
          << "round " << round << " point " << p.x << "," << p.y;
    }
  }
  // Rounds whose polygon is refused are skipped, so this keeps the test from passing with hardly
  // any shapes checked.
  EXPECT_GE(tested, 50);
}

}  // namespace
}  // namespace colvane
