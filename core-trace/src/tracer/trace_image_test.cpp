/*
 * Runs masks through trace_image and checks what comes out: how many paths each entry holds, the
 * order of the entries, how close the curves stay to the shape, and the exact form of the text.
 * The geometry tests read an entry back with read_paths and measure points sampled along each path
 * against the ideal outline or circle. The grammar test works on the raw text instead, with a
 * checker that has its own test on good and bad strings. The helpers between the tests hold no
 * state, so the tests can run in any order.
 */
#include "tracer/trace_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cctype>
#include <string_view>

#include "testing/masks.hpp"

namespace zeft::trace {
namespace {

using namespace testing;

// A mask and the number of paths expected in each entry, counting the outer boundary and the
// holes. An empty list stands for a valid mask that gives no entry; {2, 1} is a cluster with one
// hole followed by a cluster without.
struct ClusterCase {
  const char* name;
  TraceMask mask;
  std::vector<std::size_t> paths;  // per entry, in order
};

TEST(TraceImage, ClustersHolesAndSpeckles) {
  // Covers pixels 2 to 11 both ways, so in a 14 × 14 mask it has two empty pixels on every side.
  const Shape square16 = rectangle(2, 2, 10, 10);
  // Several cases sit on either side of the 15-pixel limit: a 4 × 4 square less one pixel has 15
  // and is dropped, while 16 pixels in a row are kept, so the count decides and not the shape.
  // Holes follow the same limit.
  const ClusterCase cases[] = {
      {"a full 3 × 3 mask is a speckle", {{0, 9}, 3, 3}, {}},
      {"nothing set", {{100}, 10, 10}, {}},
      {"a 4 × 4 square", mask_of(6, 6, rectangle(1, 1, 4, 4)), {1}},
      {"a 15-pixel blob", mask_of(6, 6, minus(rectangle(1, 1, 4, 4), rectangle(4, 4, 1, 1))), {}},
      {"16 pixels in a row", mask_of(18, 3, rectangle(1, 1, 16, 1)), {1}},
      {"squares meeting at a corner", mask_of(10, 10, plus(rectangle(0, 0, 4, 4), rectangle(4, 4, 4, 4))), {1, 1}},
      {"speckles in a chain of corners",
       drawn({"##....", "##....", "..##..", "..##..", "....##", "....##"}), {}},
      {"a 4 × 4 hole", mask_of(14, 14, minus(square16, rectangle(5, 5, 4, 4))), {2}},
      {"a 2 × 2 hole is filled", mask_of(14, 14, minus(square16, rectangle(6, 6, 2, 2))), {1}},
      {"a 15-pixel hole is filled", mask_of(14, 14, plus(minus(square16, rectangle(5, 5, 4, 4)), rectangle(5, 5, 1, 1))),
       {1}},
      {"two holes", mask_of(20, 12, minus(minus(rectangle(0, 0, 20, 12), rectangle(2, 2, 5, 5)), rectangle(10, 3, 6, 6))),
       {3}},
      // The gap reaches the outside through the corners of (2,2), (1,1) and (0,0): it is outside, not a hole.
      {"a gap open at a corner",
       drawn({".#########", "#.########", "##.#######", "###....###", "###....###", "###....###", "###....###",
              "##########", "##########", "##########"}),
       {1}},
      {"the same gap closed", drawn({"##########", "#.########", "##.#######", "###....###", "###....###",
                                     "###....###", "###....###", "##########", "##########", "##########"}),
       {2}},
      {"an island in a hole",
       mask_of(24, 24, plus(minus(rectangle(1, 1, 22, 22), rectangle(4, 4, 16, 16)), rectangle(10, 10, 4, 4))), {2, 1}},
      // An island too small to trace leaves its hole as it is.
      {"a speckle in a hole",
       mask_of(24, 24, plus(minus(rectangle(1, 1, 22, 22), rectangle(4, 4, 16, 16)), rectangle(10, 10, 2, 2))), {2}},
      {"a ring is one cluster with one hole", mask_of(30, 30, minus(disc(15, 15, 12), disc(15, 15, 6))), {2}},
      {"at the mask's edges", mask_of(8, 8, minus(rectangle(0, 0, 8, 8), rectangle(3, 3, 2, 2))), {1}},
  };
  for (const ClusterCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto traced = trace_image(c.mask);
    // The message is evaluated only when the assertion fails, which matters because error() must
    // not be called on a result that holds a value.
    ASSERT_TRUE(traced.has_value()) << traced.error();
    std::vector<std::size_t> paths;
    for (const TracedContour& entry : *traced) paths.push_back(read_paths(entry).size());
    EXPECT_EQ(paths, c.paths);
  }
}

// The clusters' first pixels are (20, 1), (2, 2) and (3, 12). Ordering by column would put the
// square at x = 2 first, so the expected order tells the two apart.
TEST(TraceImage, EntriesComeInTheOrderOfEachClustersFirstPixel) {
  // The right-hand square starts a row earlier; the lower-left one is further down but
  // reaches further up than the right one's bottom.
  const TraceMask mask =
      mask_of(30, 20, plus(plus(rectangle(20, 1, 5, 5), rectangle(2, 2, 6, 6)), rectangle(3, 12, 4, 4)));
  auto traced = trace_image(mask);
  ASSERT_TRUE(traced.has_value());
  // Fatal on a wrong size, because the checks below index three entries.
  ASSERT_EQ(traced->size(), 3u);
  // Each entry is written from its top-left corner, a sharp corner of the pixel outline.
  EXPECT_EQ((*traced)[0].x, 20);
  EXPECT_EQ((*traced)[0].y, 1);
  EXPECT_EQ((*traced)[1].x, 2);
  EXPECT_EQ((*traced)[1].y, 2);
  EXPECT_EQ((*traced)[2].x, 3);
  EXPECT_EQ((*traced)[2].y, 12);
}

// Projects p onto the line through a and b and clamps the result to the segment, so a point beyond
// an end is measured to that end. For p (5, 3) and the segment (0, 0) to (4, 0), t is 20 / 16,
// clamped to 1, and the distance is hypot(1, 3). The ends must differ, since the squared length is
// the divisor.
double distance_to_segment(Point p, Point a, Point b) {
  const double lx = b.x - a.x, ly = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * lx + (p.y - a.y) * ly) / (lx * lx + ly * ly), 0.0, 1.0);
  return std::hypot(p.x - a.x - t * lx, p.y - a.y - t * ly);
}

// Measures to the nearest of the four sides, not to the filled area: the centre of a 10 × 10
// rectangle is 5 away, not 0. Both x0 < x1 and y0 < y1 are needed so that no side has zero length.
double distance_to_rectangle_outline(Point p, double x0, double y0, double x1, double y1) {
  return std::min({distance_to_segment(p, {x0, y0}, {x1, y0}), distance_to_segment(p, {x1, y0}, {x1, y1}),
                   distance_to_segment(p, {x1, y1}, {x0, y1}), distance_to_segment(p, {x0, y1}, {x0, y0})});
}

// The points where the path's pieces end.
std::vector<Point> ends(const std::vector<Command>& path) {
  std::vector<Point> out;
  for (const Command& c : path) {
    // A command without points is passed over, since back() needs a non-empty vector.
    if (!c.points.empty()) out.push_back(c.points.back());
  }
  return out;
}

// The tolerance only absorbs floating-point rounding; a point that is off by a single written
// hundredth does not match.
bool has_point(const std::vector<Point>& points, Point want) {
  return std::any_of(points.begin(), points.end(),
                     [&](Point p) { return std::abs(p.x - want.x) < 1e-9 && std::abs(p.y - want.y) < 1e-9; });
}

// The hole's position is given in mask pixels like the square's own, not relative to the square.
struct SquareCase {
  const char* name;
  int x0, y0, side;    // the square
  int hx, hy, hole;    // a square hole in it (side 0: none)
};

// Two checks complement each other here. The distance check shows that no part of a path strays
// from the outline, but a path that cut a corner slightly could still pass it, so the corners are
// also looked up as exact end points.
TEST(TraceImage, SquaresKeepTheirCornersAndStayOnTheirOutline) {
  const SquareCase cases[] = {
      {"40 × 40", 3, 5, 40, 0, 0, 0},
      {"40 × 40 with a 10 × 10 hole", 3, 5, 40, 20, 18, 10},
      {"10 × 10 with a 4 × 4 hole", 2, 2, 10, 5, 5, 4},
  };
  for (const SquareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Shape shape = rectangle(c.x0, c.y0, c.side, c.side);
    if (c.hole > 0) shape = minus(shape, rectangle(c.hx, c.hy, c.hole, c.hole));
    // The extra 4 and 3 pixels leave background to the right of the square and below it.
    auto traced = trace_image(mask_of(c.x0 + c.side + 4, c.y0 + c.side + 3, shape));
    ASSERT_TRUE(traced.has_value());
    ASSERT_EQ(traced->size(), 1u);
    const auto paths = read_paths(traced->front());
    // The path count must match before the loop below uses the path number to index the outlines.
    ASSERT_EQ(paths.size(), c.hole > 0 ? 2u : 1u);
    struct Outline {
      double x0, y0, x1, y1;
    };
    // Corners lie on pixel edges, so a side of 40 starting at x = 3 ends at 43. The outlines are
    // listed outer square first, then hole, and the paths are expected in that order.
    std::vector<Outline> outlines{{double(c.x0), double(c.y0), double(c.x0 + c.side), double(c.y0 + c.side)}};
    if (c.hole > 0) outlines.push_back({double(c.hx), double(c.hy), double(c.hx + c.hole), double(c.hy + c.hole)});
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const Outline& o = outlines[i];
      for (Point p : sample(paths[i])) {
        ASSERT_LE(distance_to_rectangle_outline(p, o.x0, o.y0, o.x1, o.y1), 1.0) << "path " << i << " at " << p.x << ", " << p.y;
      }
      const std::vector<Point> at = ends(paths[i]);
      for (Point corner : {Point{o.x0, o.y0}, Point{o.x1, o.y0}, Point{o.x1, o.y1}, Point{o.x0, o.y1}}) {
        EXPECT_TRUE(has_point(at, corner)) << "path " << i << " lost the corner " << corner.x << ", " << corner.y;
      }
    }
  }
}

struct DiscCase {
  const char* name;
  double cx, cy, radius;
};

TEST(TraceImage, DiscsStayWithinAPixelOfTheirCircle) {
  const DiscCase cases[] = {
      {"radius 30", 40, 40, 30},
      {"radius 30 off the pixel grid", 40.37, 39.71, 30},
      {"radius 12", 20, 20, 12},
      {"radius 200", 210, 210, 200},
  };
  for (const DiscCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The side is worked out from cx alone, which is enough as long as cy is no larger than cx, as
    // in these cases. For 40.37 and radius 30 it is 71 + 3 = 74.
    const int side = static_cast<int>(std::ceil(c.cx + c.radius)) + 3;
    auto traced = trace_image(mask_of(side, side, disc(c.cx, c.cy, c.radius)));
    ASSERT_TRUE(traced.has_value());
    ASSERT_EQ(traced->size(), 1u);
    const auto paths = read_paths(traced->front());
    ASSERT_EQ(paths.size(), 1u);
    double worst = 0;
    // Takes the distance from the centre less the radius, without sign, so a curve that cuts
    // inside the circle counts as much as one that bulges out: a sample 29.4 from the centre of a
    // radius-30 disc is off by 0.6.
    for (Point p : sample(paths[0])) worst = std::max(worst, std::abs(std::hypot(p.x - c.cx, p.y - c.cy) - c.radius));
    EXPECT_LE(worst, 1.0);
    // A round outline has no corner: it is written as curves only.
    for (const Command& command : paths[0]) EXPECT_NE(command.letter, 'L');
  }
}

// A fixed pseudo-random mask with many clusters of every shape.
TraceMask noise(int width, int height, unsigned seed, double part) {
  // The seed makes runs repeatable with one standard library, but the values of
  // uniform_real_distribution may differ between libraries. Tests should therefore not depend on
  // the exact clusters.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  // `part` is the chance of each pixel being set, so 0.62 fills about 62 in 100.
  for (auto& p : pixels) p = std::uniform_real_distribution<double>(0, 1)(random) < part ? 1 : 0;
  // The pixels are drawn beforehand so that the shape gives the same answer for a pixel however
  // often and in whatever order it is asked.
  return mask_of(width, height, [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x] != 0; });
}

// Whether `text` is a number with exactly two decimals: -?[0-9]+\.[0-9]{2}.
bool is_number(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  // Needs a digit before the point and two characters after it: "2.50" has its point at 1 and
  // length 4, while ".50" and "1.0" are refused.
  if (dot == 0 || dot == std::string_view::npos || text.size() != dot + 3) return false;
  // The character test lets any point through, so the second search is what refuses a text such as
  // "1.2.".
  return std::all_of(text.begin(), text.end(), [&](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }) &&
         text.find('.', dot + 1) == std::string_view::npos;
}

// Paths "M<n> <n>", then "L<n> <n>" or "C<n> <n> <n> <n> <n> <n>" pieces, then "Z", all
// separated by single blanks; the first starts "M0.00 0.00".
bool follows_grammar(const std::string& d) {
  std::vector<std::string_view> tokens;
  std::string_view rest = d;
  // Splits at every single blank, so two blanks in a row or one at the end produce an empty token,
  // which the checks below refuse.
  for (std::size_t blank; (blank = rest.find(' ')) != std::string_view::npos; rest.remove_prefix(blank + 1)) {
    tokens.push_back(rest.substr(0, blank));
  }
  tokens.push_back(rest);
  // Only the first path has to start at the origin; later ones may start at any number pair.
  if (tokens.size() < 2 || tokens[0] != "M0.00" || tokens[1] != "0.00") return false;
  std::size_t i = 0;
  while (i < tokens.size()) {
    // One path.
    if (tokens[i].size() < 2 || tokens[i][0] != 'M') return false;
    auto numbers = [&](std::size_t from, std::size_t count) {
      if (from + count > tokens.size()) return false;
      for (std::size_t k = 0; k < count; ++k) {
        std::string_view t = tokens[from + k];
        // The first number is glued to its command letter, which is dropped here. Callers have
        // already made sure that this token is not empty.
        if (k == 0) t.remove_prefix(1);
        if (!is_number(t)) return false;
      }
      return true;
    };
    if (!numbers(i, 2)) return false;
    i += 2;
    while (i < tokens.size() && tokens[i] != "Z") {
      const char letter = tokens[i].empty() ? 0 : tokens[i][0];
      // Any other letter, and an empty token, gives 0 and is refused.
      const std::size_t count = letter == 'L' ? 2 : letter == 'C' ? 6 : 0;
      if (count == 0 || !numbers(i, count)) return false;
      i += count;
    }
    if (i == tokens.size()) return false;  // no "Z"
    ++i;
  }
  return true;
}

TEST(TraceImage, TheGrammarCheckRefusesWhatItShould) {
  EXPECT_TRUE(follows_grammar("M0.00 0.00 L1.00 -2.50 C1.00 2.00 3.00 4.00 0.00 0.00 Z M5.00 5.00 L6.00 6.00 Z"));
  // Each text breaks one rule, such as the number of decimals, the case of a letter or the
  // spacing. "ZM1.00" is a single token that is neither "Z" nor a known command.
  for (const char* bad : {"M0.00 0.00 L1.0 2.00 Z", "M0.00 0.00 L1.00 2.00", "M0.00 0.00 l1.00 2.00 Z",
                          "M1.00 0.00 L1.00 2.00 Z", "M0.00 0.00 C1.00 2.00 Z", "M0.00 0.00  L1.00 2.00 Z",
                          "M0.00 0.00 L1.00 2.00 Z ", "M0.00 0.00 L1.00 2.00 ZM1.00 1.00 Z", "M0.00 0.00 L.50 2.00 Z"}) {
    EXPECT_FALSE(follows_grammar(bad)) << bad;
  }
}

TEST(TraceImage, EveryPathIsClosedAndWrittenInOneGrammar) {
  // The drawn mask nests a 26-pixel ring inside a 42-pixel frame; the 10-pixel gap within the ring
  // is small enough to be filled.
  const TraceMask masks[] = {
      noise(120, 90, 7, 0.5),
      noise(120, 90, 8, 0.62),
      mask_of(80, 80, minus(disc(40, 40, 30), rectangle(30, 30, 12, 20))),
      drawn({"################", "#..............#", "#.############.#", "#.#..........#.#", "#.############.#",
             "#..............#", "################"}),
  };
  std::size_t entries = 0;
  for (const TraceMask& mask : masks) {
    auto first = trace_image(mask);
    // Tracing the same mask again shows that the text depends on the mask alone.
    auto second = trace_image(mask);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(first->size(), second->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
      const TracedContour& entry = (*first)[i];
      EXPECT_EQ(entry.d, (*second)[i].d) << "traced twice, entry " << i;
      // Checked before read_paths, so that only text of the expected form is read back.
      ASSERT_TRUE(follows_grammar(entry.d)) << entry.d;
      for (const auto& p : read_paths(entry)) {
        // Every path returns to its start before "Z".
        const Point start = p.front().points[0];
        // The last command is the closing "Z", so the one before it holds the final point.
        const Point last = p[p.size() - 2].points.back();
        EXPECT_NEAR(last.x, start.x, 1e-9);
        EXPECT_NEAR(last.y, start.y, 1e-9);
      }
      ++entries;
    }
  }
  // Guards against the loops passing without having checked anything.
  EXPECT_GT(entries, 10u);
}

}  // namespace
}  // namespace zeft::trace
