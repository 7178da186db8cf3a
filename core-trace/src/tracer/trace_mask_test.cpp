/*
 * Runs one table of masks through lay_mask and trace_image together, so both must give the same
 * refusal text for a bad mask, then checks one small mask pixel by pixel.
 */
#include "tracer/trace_mask.hpp"

#include <gtest/gtest.h>

#include "tracer/trace_image.hpp"

namespace zeft::trace {
namespace {

struct MaskCase {
  const char* name;
  TraceMask mask;
  const char* refusal;  // nullptr: accepted
};

TEST(TraceMask, SizesAndRunLengthsAreCheckedInOrder) {
  // Some cases break two rules and so pin the order of the checks: a run of 1 on 1 × 0 pixels is
  // also too long, yet the side message is expected because sides are tested first.
  const MaskCase cases[] = {
      {"zero width", {{}, 0, 10}, "a mask is 1 to 4096 pixels a side, not 0 \u00d7 10"},
      {"zero height", {{1}, 1, 0}, "a mask is 1 to 4096 pixels a side, not 1 \u00d7 0"},
      {"one too wide", {{4097}, 4097, 1}, "a mask is 1 to 4096 pixels a side, not 4097 \u00d7 1"},
      {"one too tall", {{4097}, 1, 4097}, "a mask is 1 to 4096 pixels a side, not 1 \u00d7 4097"},
      {"beyond 32 bits", {{}, 4294967297, 3}, "a mask is 1 to 4096 pixels a side, not 4294967297 \u00d7 3"},
      {"widest", {{4096}, 4096, 1}, nullptr},
      {"tallest", {{4096}, 1, 4096}, nullptr},
      {"one pixel, part", {{0, 1}, 1, 1}, nullptr},
      {"past the end", {{5, 5}, 3, 3}, "the runs are longer than the mask"},
      {"a run after the end", {{9, 0, 1}, 3, 3}, "the runs are longer than the mask"},
      // 1 + 4294967295 is 0 in 32 bits, which would look like a mask of 9 that was never filled.
      {"a sum that wraps in 32 bits", {{1, 4294967295u}, 3, 3}, "the runs are longer than the mask"},
      {"short", {{4, 4}, 3, 3}, "the runs cover 8 of 9 pixels"},
      {"no runs", {{}, 2, 2}, "the runs cover 0 of 4 pixels"},
      {"empty runs in between", {{0, 0, 0, 9}, 3, 3}, nullptr},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = lay_mask(c.mask);
    auto traced = trace_image(c.mask);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(bitmap.has_value()) << bitmap.error();
      EXPECT_EQ(bitmap->pixels.size(), c.mask.width * c.mask.height);
      ASSERT_TRUE(traced.has_value());
      // Acceptance is separate from finding anything: even the single part pixel is expected to
      // trace to an empty result, not an error.
      EXPECT_TRUE(traced->empty());
    } else {
      ASSERT_FALSE(bitmap.has_value());
      EXPECT_EQ(bitmap.error(), c.refusal);
      ASSERT_FALSE(traced.has_value());
      EXPECT_EQ(traced.error(), c.refusal);
    }
  }
}

TEST(TraceMask, RunsAlternateStartingWithBackground) {
  // 4 × 2: background 1, part 2, background 0, part 3, background 2.
  auto bitmap = lay_mask({{1, 2, 0, 3, 2}, 4, 2});
  ASSERT_TRUE(bitmap.has_value()) << bitmap.error();
  // The zero-length background run flips the value without moving, so the runs of 2 and 3 join
  // into five part pixels across the row break.
  EXPECT_EQ(bitmap->pixels, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_TRUE(bitmap->set(3, 0));
  EXPECT_TRUE(bitmap->set(0, 1));
  EXPECT_FALSE(bitmap->set(2, 1));
  EXPECT_FALSE(bitmap->set(-1, 0));
  // Without the range check, (4, 0) would read index 4, which is the part pixel (0, 1).
  EXPECT_FALSE(bitmap->set(4, 0));
}

}  // namespace
}  // namespace zeft::trace
