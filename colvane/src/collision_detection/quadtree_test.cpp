/*
 * Checks the quadtree from two sides. Engine tests register hazards through a CDEngine, then
 * follow paths of quadrant indices to single nodes and read which records lie there. Geometry
 * tests call the edge, circle and rectangle predicates directly and compare them with tables, with
 * each other or with exact integer arithmetic. The collector tests join the two, since what a
 * query gathers depends on how far it descends. Paths and flag arrays share one quadrant
 * numbering, counter-clockwise from 0 at the upper right.
 */
#include "collision_detection/quadtree.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "collision_detection/cd_test_support.hpp"
#include "collision_detection/dump.hpp"

namespace colvane {
namespace {

using test::node_at;
using test::record_of;
using test::shared_rect;

// The 16 x 16 root splits at (8, 8), so the square (1, 1)-(3, 3) lies in quadrant 2, (0, 0)-(8,
// 8), and again in that node's quadrant 2, (0, 0)-(4, 4). Both steps must keep all four edges,
// because none of them leaves the chosen quadrant.
TEST(QuadTree, HazardInsideOneQuadrantGoesDownItUnchanged) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16));
  const HazardKey k = e.register_hazard(test::placed(0, shared_rect(1, 1, 3, 3)));
  const QTNode& root = e.quadtree();
  for (int q : {0, 1, 3}) EXPECT_EQ(record_of(node_at(root, {q}), k), nullptr) << q;
  const QTHazard* r = record_of(node_at(root, {2}), k);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->presence, QTHazPresence::Partial);
  EXPECT_EQ(r->edges.size(), 4u);
  EXPECT_EQ(r->bbox, (Rect{1, 1, 3, 3}));
  const QTHazard* deeper = record_of(node_at(root, {2, 2}), k);
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(deeper->edges, r->edges);
  for (int q : {0, 1, 3}) EXPECT_EQ(record_of(node_at(root, {2, q}), k), nullptr) << q;
}

// The root is the square about the container's box: the height 8 is widened to 16 around the
// middle y = 4, which gives -4 to 12. Each index in a path halves the node, so {2, 0, 0} goes (0,
// -4)-(8, 4), then (4, 0)-(8, 4), then (6, 2)-(8, 4).
TEST(QuadTree, ExteriorIsEntireOutsideTheContainerAndAbsentInside) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 8));  // root square (0, -4)-(16, 12)
  const QTNode& root = e.quadtree();
  EXPECT_EQ(root.rect, (Rect{0, -4, 16, 12}));
  const QTNode& outside = node_at(root, {0, 0, 0});  // (14, 10)-(16, 12)
  EXPECT_EQ(outside.rect, (Rect{14, 10, 16, 12}));
  // Must be an ASSERT, since first() is dereferenced on the next lines.
  ASSERT_EQ(outside.hazards.size(), 1u);
  EXPECT_EQ(outside.hazards.first()->presence, QTHazPresence::Entire);
  EXPECT_EQ(outside.hazards.first()->key, e.exterior_key());
  // A node whose only record is Entire has nothing left to refine, so it stays childless above
  // level 0.
  EXPECT_FALSE(outside.has_children());
  const QTNode& inside = node_at(root, {2, 0, 0});  // (6, 2)-(8, 4)
  EXPECT_EQ(inside.rect, (Rect{6, 2, 8, 4}));
  EXPECT_TRUE(inside.hazards.empty());
  EXPECT_FALSE(inside.has_children());
  // Along the outline the exterior is Partial down to level 0.
  const QTNode& edge_leaf = node_at(root, {3, 1, 2, 3});  // (9, 0)-(10, 1)
  EXPECT_EQ(edge_leaf.rect, (Rect{9, 0, 10, 1}));
  // Levels count down from the root, and the four steps of this path use them up.
  EXPECT_EQ(edge_leaf.level, 0);
  EXPECT_EQ(edge_leaf.hazards.first()->presence, QTHazPresence::Partial);
}

// Quadrants are closed rectangles, so a point on a shared line belongs to every quadrant that
// meets there; an edge ending at (5, 5) therefore sets all four flags. The "line meets one" case
// follows x + y = 16, which enters the node at (6, 10) and leaves at (10, 6), clear of both centre
// lines although its box reaches them.
TEST(QuadTree, EdgeQuadrantsTable) {
  const Rect node{0, 0, 10, 10};
  const auto q = quadrants(node);
  struct Case {
    const char* what;
    Edge e;
    std::array<bool, 4> flags;
  };
  const Case cases[] = {
      {"ending exactly at the centre", {{5, 5}, {8, 9}}, {true, true, true, true}},
      {"inside the upper right", {{6, 6}, {8, 9}}, {true, false, false, false}},
      {"across the top half, ends outside", {{-1, 7}, {11, 7}}, {true, true, false, false}},
      {"cutting the lower-left corner", {{-1, 4}, {4, -1}}, {false, false, true, false}},
      {"box touches three quadrants, line meets one", {{5, 11}, {11, 5}}, {true, false, false, false}},
      {"through the centre", {{-2, -2}, {12, 12}}, {true, true, true, true}},
      {"outside", {{11, 11}, {12, 14}}, {false, false, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(edge_quadrants(c.e, node, q), c.flags) << c.what;
  // From (7, 7) both centre lines are 2 away and the centre (5, 5) about 2.83. Radius 1 stays in
  // quadrant 0, radius 2 just touches quadrants 1 and 3, and only 2.9 gets to quadrant 2.
  EXPECT_EQ(circle_quadrants(Circle{{7, 7}, 1}, q), (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(circle_quadrants(Circle{{7, 7}, 2}, q), (std::array<bool, 4>{true, true, false, true}));
  EXPECT_EQ(circle_quadrants(Circle{{7, 7}, 2.9f}, q), (std::array<bool, 4>{true, true, true, true}));
}

// Touching counts as reaching, so the cases come in pairs around an exact distance. From (12, 8)
// the right side is 2 away: radius 2 hits and 1.99 misses. From (13, 14) the corner (10, 10) is 3
// across and 4 up, hence 5 away: radius 5 hits and 4.99 misses.
TEST(QuadTree, CircleQuadrantsTable) {
  // Quadrants: upper right, upper left, lower left, lower right of [0,10]^2.
  const Rect node{0, 0, 10, 10};
  const auto q = quadrants(node);
  struct Case {
    const char* what;
    Circle c;
    std::array<bool, 4> flags;
  };
  const Case cases[] = {
      {"left of the node, reaching only the lower left side", {{-1, 2}, 1}, {false, false, true, false}},
      {"right of the node, exactly touching the right side", {{12, 8}, 2}, {true, false, false, false}},
      {"just short of the right side", {{12, 8}, 1.99f}, {false, false, false, false}},
      {"below, reaching up past the middle line", {{3, -3}, 3}, {false, false, true, false}},
      {"diagonal from the upper right corner, touching it", {{13, 14}, 5}, {true, false, false, false}},
      {"diagonal from the upper right corner, short of it", {{13, 14}, 4.99f}, {false, false, false, false}},
      {"on the vertical middle line, above", {{5, 12}, 2}, {true, true, false, false}},
      {"at the centre, tiny", {{5, 5}, 0.001f}, {true, true, true, true}},
      {"inside the lower right, not reaching a middle line", {{8, 2}, 1}, {false, false, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(circle_quadrants(c.c, q), c.flags) << c.what;
}

// Two routes to the same answer are compared: one works from the node alone and returns bits, the
// other takes the four quadrant rectangles and returns flags. They must agree exactly, rounding
// included, so a change to the arithmetic of one usually needs the same change in the other.
TEST(QuadTree, QuadrantBitsFromTheNodeAgreeWithTheFlagsOfItsQuadrants) {
  // Points on the node's sides, centre lines and just off them, and random
  // ones; edges and circles among them, against nodes of several shapes.
  std::mt19937 rng(77);
  // The range overshoots the unit square by 0.2 on each side, so some of the random points fall
  // outside the node.
  std::uniform_real_distribution<float> unit(-0.2f, 1.2f);
  const Rect nodes[] = {{0, 0, 10, 10}, {-3.5f, 2, 0.5f, 6}, {1e-3f, -7, 3e-3f, -6.998f}};
  const float marks[] = {-0.1f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.1f};
  for (const Rect& n : nodes) {
    const auto q = quadrants(n);
    // Maps node-relative coordinates to the plane: 0 and 1 land on the sides and 0.5 on the centre
    // lines, up to float rounding.
    const auto at = [&](float u, float v) { return Point{n.x_min + u * n.width(), n.y_min + v * n.height()}; };
    std::vector<Point> pts;
    for (float u : marks) {
      for (float v : marks) pts.push_back(at(u, v));
    }
    for (int i = 0; i < 60; ++i) pts.push_back(at(unit(rng), unit(rng)));
    // Flag i becomes bit i, so {true, false, true, false} gives 1 + 4 = 5.
    const auto bits_of = [](std::array<bool, 4> f) {
      return (f[0] ? 1u : 0u) | (f[1] ? 2u : 0u) | (f[2] ? 4u : 0u) | (f[3] ? 8u : 0u);
    };
    int undecided_resolved = 0;
    for (const Point& a : pts) {
      for (const Point& b : pts) {
        // An edge needs two distinct ends; coinciding points are skipped.
        if (a == b) continue;
        const Edge e{a, b};
        const unsigned expected = bits_of(edge_quadrants(e, n, q));
        ASSERT_EQ(edge_quadrant_bits(EdgeQuery(e), n), expected) << a.x << "," << a.y << " " << b.x << "," << b.y;
        // Counts the edges with both ends outside the node that still reach a quadrant. An end
        // lying inside settles the question at once, so these are the cases that need the real
        // line test.
        if (expected != 0 && !rect_contains_point(n, a) && !rect_contains_point(n, b)) ++undecided_resolved;
      }
      // Radii scale with the node's width, so the tiny third node is covered as well as the large
      // one. Radius 0 reduces the circle to its centre point.
      for (float r : {0.0f, 0.05f * n.width(), 0.3f * n.width(), 0.7f * n.width()}) {
        const Circle c{a, r};
        ASSERT_EQ(circle_quadrant_bits(c, n), bits_of(circle_quadrants(c, q))) << a.x << "," << a.y << " r " << r;
      }
    }
    EXPECT_GT(undecided_resolved, 100);  // edges from outside that still reach a quadrant
  }
}

TEST(QuadTree, EdgeMeetsRectWhenItTouchesTheClosedRectangle) {
  // Edges between the points of a small integer grid around a rectangle (all
  // the arithmetic exact): an edge meets the rectangle when an end lies in it
  // or it touches one of its sides, at a corner or along it included.
  const Rect r{1, 1, 3, 4};
  using P = std::array<long long, 2>;
  // Sign of the cross product: 1 when c is left of a-b, -1 when right, 0 when collinear. For a (0,
  // 0), b (2, 0), c (1, 3) it is 2 * 3 - 0 * 1 = 6, so 1.
  const auto orient = [](P a, P b, P c) {
    const long long v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return (v > 0) - (v < 0);
  };
  // Comparing against the box of a-b is enough only because c is known to be on its line.
  const auto on_segment = [](P a, P b, P c) {  // c collinear with a-b
    return std::min(a[0], b[0]) <= c[0] && c[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= c[1] &&
           c[1] <= std::max(a[1], b[1]);
  };
  // When the ends of each segment are not on the same side of the other, they meet. Fully
  // collinear segments give four zeros and fail that first test, so the second return looks for an
  // end of one lying on the other.
  const auto segments_touch = [&](P a, P b, P c, P d) {
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d)) || (o3 == 0 && on_segment(c, d, a)) ||
           (o4 == 0 && on_segment(c, d, b));
  };
  // Listed in order around the rectangle, so corner k and corner (k + 1) % 4 bound one side; k = 3
  // closes the loop. These corners and the limits in `inside` repeat `r` and must change with it.
  const P corners[4] = {{1, 1}, {3, 1}, {3, 4}, {1, 4}};
  const auto inside = [](P p) { return p[0] >= 1 && p[0] <= 3 && p[1] >= 1 && p[1] <= 4; };
  int met = 0;
  int missed_in_box = 0;
  // The grid reaches two units beyond the rectangle on every side: 7 x 8 = 56 points, hence 56 *
  // 55 = 3080 directed edges. Each pair is tried in both directions.
  for (long long ax = -1; ax <= 5; ++ax) {
    for (long long ay = -1; ay <= 6; ++ay) {
      for (long long bx = -1; bx <= 5; ++bx) {
        for (long long by = -1; by <= 6; ++by) {
          if (ax == bx && ay == by) continue;
          const P a{ax, ay}, b{bx, by};
          bool expected = inside(a) || inside(b);
          // The four sides alone would miss an edge lying wholly in the interior, which is why the
          // ends are checked first.
          for (int k = 0; k < 4 && !expected; ++k) expected = segments_touch(a, b, corners[k], corners[(k + 1) % 4]);
          const auto f = [](long long v) { return static_cast<float>(v); };
          const Edge e{{f(ax), f(ay)}, {f(bx), f(by)}};
          ASSERT_EQ(edge_intersects_rect(e, r), expected) << ax << "," << ay << " - " << bx << "," << by;
          met += expected ? 1 : 0;
          // Example: the edge (-1, 2)-(2, -1) has a box that overlaps the rectangle, but it
          // follows x + y = 1 and passes below the corner (1, 1). Such edges are where a box test
          // alone gives the wrong answer.
          if (!expected && rects_overlap(Rect{e.x_min(), e.y_min(), e.x_max(), e.y_max()}, r)) ++missed_in_box;
        }
      }
    }
  }
  EXPECT_GT(met, 1000);
  EXPECT_GT(missed_in_box, 50);  // boxes that meet the rectangle while the edge passes by a corner
}

// With a single node the root has to answer by itself. It holds the exterior and the item as
// Partial records, 4 + 4 edges. The first query square crosses the item's outline; the second
// starts at (4, 4), clear of the item, which ends at (3, 3).
TEST(QuadTree, DepthZeroNeverSplits) {
  CDEConfig config;
  config.quadtree_depth = 0;
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16), config);
  e.register_hazard(test::placed(0, shared_rect(1, 1, 3, 3)));
  EXPECT_FALSE(e.quadtree().has_children());
  EXPECT_EQ(e.quadtree().hazards.size(), 2u);
  EXPECT_EQ(e.quadtree().hazards.n_partial_edges(), 8u);
  EXPECT_TRUE(e.detect_poly_collision(polygon_from_rect(Rect{2, 2, 5, 5})));
  EXPECT_FALSE(e.detect_poly_collision(polygon_from_rect(Rect{4, 4, 5, 5})));
}

TEST(QuadTree, RemovingTheOnlyPartialDropsChildrenAndEntireStillAnswers) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16));
  const HazardKey big = e.register_hazard(test::placed(0, shared_rect(1, 1, 15, 15), 1));
  // The reference is held across the registration and removal below. That works because the parent
  // (0, 0)-(8, 8) keeps Partial records of the exterior and of `big`, so its own children are not
  // dropped.
  const QTNode& n = node_at(e.quadtree(), {2, 0});  // (4, 4)-(8, 8), wholly inside `big`
  ASSERT_EQ(n.hazards.size(), 1u);
  EXPECT_EQ(n.hazards.first()->presence, QTHazPresence::Entire);
  EXPECT_FALSE(n.has_children());
  // This square lies strictly inside the node, so it is Partial there and forces the split that
  // `big` alone did not need.
  const HazardKey small = e.register_hazard(test::placed(1, shared_rect(6, 6, 7, 7), 2));
  EXPECT_TRUE(n.has_children());
  e.deregister_hazard_by_key(small);
  EXPECT_FALSE(n.has_children());
  // The edge crosses no outline of `big`, so the hit can only come from the Entire record.
  const auto hit = edge_query(n, Edge{{5, 5}, {5.5f, 5.5f}});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->item_id, 0u);
  EXPECT_EQ(record_of(n, big)->presence, QTHazPresence::Entire);
  EXPECT_FALSE(edge_hazard_query_excluding(n, Edge{{5, 5}, {5.5f, 5.5f}}, big).has_value());
}

// The tree is compared through its text dump, so whatever dump_tree prints has to come back, not
// just the answers to queries. The second hazard overlaps the first, which makes them share nodes.
TEST(QuadTree, RegisterThenDeregisterRestoresTheTree) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 10));
  e.register_hazard(test::placed(0, shared_rect(1, 1, 5, 4), 1));
  const std::string before = dump_tree(e.quadtree());
  const HazardKey k = e.register_hazard(test::placed(1, test::shared({{3, 2}, {9, 3}, {7, 8}, {4, 6}}), 2));
  // Guards the final comparison: if registering changed nothing in the dump, equality afterwards
  // would prove nothing.
  EXPECT_NE(dump_tree(e.quadtree()), before);
  // Removes by entity, rebuilt from its parts, instead of by hazard key; the parts must match
  // those used at registration.
  e.deregister_hazard(HazardEntity::placed_item(1, DTransformation{}, PlacedItemKey{2, 1}));
  EXPECT_EQ(dump_tree(e.quadtree()), before);
  EXPECT_FALSE(e.hazards().contains(k));
  // A key already removed and an entity that was never registered have to end in the same message.
  EXPECT_EQ(test::broken_text([&] { e.deregister_hazard_by_key(k); }),
            "Cannot deregister hazard that is not registered");
  EXPECT_EQ(test::broken_text([&] { e.deregister_hazard(HazardEntity::quality_zone(3, 0)); }),
            "Cannot deregister hazard that is not registered");
}

// Counts the collector's membership questions and keeps what it is given.
struct ListCollector {
  std::vector<HazardKey> keys;
  bool contains(HazardKey k) const {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  }
  // Appends without looking for repeats, so a hazard handed over twice would appear twice in the
  // compared list.
  void insert(HazardKey k, const HazardEntity&) { keys.push_back(k); }
};

// A square (-1, -1)-(9, 9) covering the lower-left quadrant of a 16 x 16
// container, drawn with `n` edges (extra points along its bottom side).
SharedPolygon covering_square(int n) {
  // The four corners plus n - 4 extra points give n edges, so n must be at least 4. The bottom
  // side is cut into n - 3 equal parts: with n = 13 the points are 1 apart, at x = 0 to 8.
  std::vector<Point> pts{{-1, -1}};
  for (int i = 1; i <= n - 4; ++i) pts.push_back({-1.0f + 10.0f * static_cast<float>(i) / static_cast<float>(n - 3), -1});
  pts.push_back({9, -1});
  pts.push_back({9, 9});
  pts.push_back({-1, 9});
  return test::shared(pts);
}

// Collecting at a node with 16 partial edges or fewer tests those edges there instead of
// descending. The query lies inside the hazard and crosses no edge, so it is collected only if the
// search reaches the quadrant that records the hazard as Entire. One edge more at the root makes
// that difference.
TEST(QuadTree, CollectionTreatsANodeAsLeafUpToTheThreshold) {
  CDEConfig config;
  config.quadtree_depth = 1;
  for (int hazard_edges : {12, 13}) {  // with the exterior's 4: 16, then 17 partial edges at the root
    CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16), config);
    const HazardKey h = e.register_hazard(test::placed(0, covering_square(hazard_edges)));
    // The root keeps the hazard's full edge list, even the bottom edges at y = -1 outside its
    // square; the counts 16 and 17 depend on that.
    ASSERT_EQ(e.quadtree().hazards.n_partial_edges(), static_cast<std::size_t>(4 + hazard_edges));
    const Edge inside{{2, 2}, {3, 3}};  // wholly inside the hazard, crossing none of its edges
    const auto hit = edge_query(e.quadtree(), inside);  // first-hit queries always descend
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->kind, HazardEntity::Kind::PlacedItem);
    ListCollector c;
    collect_edge_collisions(e.quadtree(), inside, c);
    if (hazard_edges == 12) {
      EXPECT_TRUE(c.keys.empty());  // tested at the root, where the hazard is only Partial
    } else {
      EXPECT_EQ(c.keys, std::vector<HazardKey>{h});  // descended to the quadrant where it is Entire
    }
  }
}

// A ListCollector that has seen enough after `enough` hazards.
struct EnoughCollector : ListCollector {
  // At the default of 0 the collector is done before it receives anything, so tests set it first.
  std::size_t enough = 0;
  bool done() const { return keys.size() >= enough; }
};

TEST(QuadTree, CollectionEndsOnceTheCollectorIsDone) {
  // Squares in every quadrant and deeper, met by one circle and one edge:
  // a collector done after m hazards gets the first m of the full
  // collection, in the same order, and no more.
  CDEConfig config;
  config.quadtree_depth = 4;
  // With a threshold of 0, nodes holding partial edges are not treated as leaves, so the
  // collection descends and stopping has to work across levels.
  config.cd_threshold = 0;
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16), config);
  for (int i = 0; i < 12; ++i) {
    // Steps of 5 and 7 modulo 13 give twelve different values in each coordinate, so the squares
    // are scattered. Corners run from 1 to 13 and sides are 1.5, so they end by 14.5, inside the
    // container.
    const float x = 1.0f + static_cast<float>((i * 5) % 13), y = 1.0f + static_cast<float>((i * 7) % 13);
    e.register_hazard(test::placed(static_cast<std::size_t>(i), shared_rect(x, y, x + 1.5f, y + 1.5f)));
  }
  const Circle circle{{8, 8}, 6.5f};
  const Edge edge{{0.5f, 1.5f}, {15.5f, 14.5f}};
  for (int query = 0; query < 2; ++query) {
    ListCollector all;
    if (query == 0) collect_pole_collisions(e.quadtree(), circle, all);
    if (query == 1) collect_edge_collisions(e.quadtree(), edge, all);
    ASSERT_GE(all.keys.size(), 3u) << query;
    // Runs up to the full size, so the case where the collector is done only on the last hazard is
    // included.
    for (std::size_t m = 1; m <= all.keys.size(); ++m) {
      EnoughCollector c;
      c.enough = m;
      if (query == 0) collect_pole_collisions(e.quadtree(), circle, c);
      if (query == 1) collect_edge_collisions(e.quadtree(), edge, c);
      EXPECT_EQ(c.keys, std::vector<HazardKey>(all.keys.begin(), all.keys.begin() + static_cast<std::ptrdiff_t>(m)))
          << query << " " << m;
    }
  }
}

// edges_cross serves as the reference here. The record's box must contain every point, otherwise a
// rejection by box could hide or cause a difference.
TEST(QuadTree, PartialRecordCrossingIsTheCrossingOfItsEdges) {
  // Edges between grid points (boxes touching at their sides and corners,
  // collinear and parallel pairs) and a few random ones, each stored alone in
  // a record whose box holds every point: the record is met exactly when the
  // two segments cross.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-1.0f, 5.0f);
  std::vector<Point> pts;
  for (float x : {0.0f, 1.0f, 2.0f, 4.0f}) {
    for (float y : {0.0f, 1.0f, 3.0f}) pts.push_back({x, y});
  }
  // With the 12 grid points this makes 20, hence 380 directed edges and 144400 pairs when all
  // points differ.
  for (int i = 0; i < 8; ++i) pts.push_back({coord(rng), coord(rng)});
  std::vector<Edge> edges;
  for (const Point& a : pts) {
    for (const Point& b : pts) {
      if (!(a == b)) edges.push_back(Edge{a, b});
    }
  }
  QTHazard record;
  record.presence = QTHazPresence::Partial;
  record.bbox = Rect{-2, -2, 6, 6};
  int crossings = 0;
  for (const Edge& stored : edges) {
    // Replaces the previous edge, so each round tests exactly one stored edge.
    record.edges = {stored};
    for (const Edge& e : edges) {
      const bool expected = edges_cross(e, stored);
      crossings += expected ? 1 : 0;
      ASSERT_EQ(partial_edge_collides(record, EdgeQuery(e)), expected)
          << e.start.x << "," << e.start.y << "-" << e.end.x << "," << e.end.y << " against " << stored.start.x << ","
          << stored.start.y << "-" << stored.end.x << "," << stored.end.y;
    }
  }
  EXPECT_GT(crossings, 1000);
}

TEST(QuadTree, ConstrictRefusesNone) {
  HazardMap map;
  // The presence is left at its default, which is what the expected message refuses.
  QTHazard none;
  EXPECT_EQ(test::broken_text([&] { constrict(none, quadrants(Rect{0, 0, 2, 2}), map); }),
            "Hazard presence cannot be None in a QTHazard");
}

}  // namespace
}  // namespace colvane
