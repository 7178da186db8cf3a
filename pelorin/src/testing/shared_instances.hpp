// The outlines of two public strip-packing instances (fu and jakobs1), as the
// nesting service receives them: quarter turns, strip heights 38 and 40.
#pragma once
#include <vector>
#include "testing/fixtures.hpp"

namespace pelorin::test {

// Twelve outlines, each with demand 1, given counter-clockwise without repeating the first vertex
// and with their bounding box starting at the origin. The first two entries are the same 10 x 10
// square, so make_instance gives them separate ids instead of one item with demand 2. The areas
// add up to 1083. Each call returns a new vector, so a test can change demands or angles without
// affecting others.
inline std::vector<ItemSpec> fu_items() {
  // In degrees, as ItemSpec expects; each spec takes its own copy.
  const std::vector<float> quarter{0.0f, 90.0f, 180.0f, 270.0f};
  return {
      ItemSpec{{{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {14.0f, 0.0f}, {14.0f, 9.0f}, {0.0f, 9.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {14.0f, 0.0f}, {7.0f, 7.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 9.0f}, {0.0f, 0.0f}, {14.0f, 9.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {14.0f, 0.0f}, {14.0f, 14.0f}, {0.0f, 14.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {10.0f, 4.0f}, {10.0f, 9.0f}, {0.0f, 9.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 9.0f}, {0.0f, 9.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {14.0f, 0.0f}, {14.0f, 14.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 14.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 8.0f}, {4.0f, 0.0f}, {8.0f, 8.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {14.0f, 0.0f}, {7.0f, 12.0f}}, 1, quarter},
  };
}
// Without a width, make_instance turns this height into a first strip width of 1083 / 38 = 28.5,
// which a packing could only reach without any gaps.
inline constexpr float fu_height = 38.0f;

// Twenty-five outlines in the same form: triangles, L shapes, crosses, rectangles and convex
// polygons with eight vertices. The 6 x 6 L and both crosses, 6 x 6 and 3 x 3, appear twice as
// separate entries with demand 1, so equal outlines end up under different ids. Several outlines,
// such as the crosses, do not contain the origin, so it cannot be taken for an inner point of the
// raw outline. The areas add up to 392.
inline std::vector<ItemSpec> jakobs1_items() {
  const std::vector<float> quarter{0.0f, 90.0f, 180.0f, 270.0f};
  return {
      ItemSpec{{{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 3.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}}, 1, quarter},
      ItemSpec{{{5.0f, 0.0f}, {5.0f, 5.0f}, {0.0f, 5.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 3.0f}, {6.0f, 0.0f}, {6.0f, 3.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 4.0f}, {7.0f, 0.0f}, {7.0f, 4.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 5.0f}, {0.0f, 5.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 4.0f}, {0.0f, 4.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 3.0f}, {4.0f, 3.0f}, {4.0f, 6.0f}, {0.0f, 6.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 2.0f}, {3.0f, 2.0f}, {3.0f, 1.0f}, {0.0f, 1.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 2.0f}, {3.0f, 2.0f}, {3.0f, 1.0f}, {0.0f, 1.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 3.0f}, {4.0f, 3.0f}, {4.0f, 6.0f}, {0.0f, 6.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 6.0f}, {0.0f, 6.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 5.0f}, {0.0f, 5.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}}, 1, quarter},
      ItemSpec{{{2.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 2.0f}, {6.0f, 2.0f}, {6.0f, 4.0f}, {4.0f, 4.0f}, {4.0f, 6.0f}, {2.0f, 6.0f}, {2.0f, 4.0f}, {0.0f, 4.0f}, {0.0f, 2.0f}, {2.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}, {3.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, 3.0f}, {1.0f, 3.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}, 1, quarter},
      ItemSpec{{{2.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 2.0f}, {6.0f, 2.0f}, {6.0f, 4.0f}, {4.0f, 4.0f}, {4.0f, 6.0f}, {2.0f, 6.0f}, {2.0f, 4.0f}, {0.0f, 4.0f}, {0.0f, 2.0f}, {2.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}, {3.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, 3.0f}, {1.0f, 3.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 3.0f}, {0.0f, 3.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 4.0f}, {0.0f, 4.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 2.0f}, {0.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{2.0f, 0.0f}, {4.0f, 0.0f}, {6.0f, 2.0f}, {6.0f, 4.0f}, {4.0f, 6.0f}, {2.0f, 6.0f}, {0.0f, 4.0f}, {0.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{3.0f, 0.0f}, {6.0f, 0.0f}, {8.0f, 2.0f}, {8.0f, 4.0f}, {6.0f, 6.0f}, {3.0f, 6.0f}, {0.0f, 4.0f}, {0.0f, 2.0f}}, 1, quarter},
      ItemSpec{{{0.0f, 1.0f}, {2.0f, 0.0f}, {4.0f, 0.0f}, {6.0f, 1.0f}, {6.0f, 2.0f}, {4.0f, 3.0f}, {2.0f, 3.0f}, {0.0f, 2.0f}}, 1, quarter},
  };
}
// The waste-free width at this height is 392 / 40 = 9.8. No outline is longer than 8 in x or y, so
// each one fits the height at every quarter turn.
inline constexpr float jakobs1_height = 40.0f;

}  // namespace pelorin::test
