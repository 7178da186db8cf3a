/*
 * Runs fit_window_to_work_area against a placer that remembers what it was asked, or refuses on
 * demand. Each test gives a window as {x, y, outer width, outer height, inner width, inner height}
 * and an area as {x, y, width, height}, then compares the stored size and position, the returned
 * records, or both.
 */
#include "lib/window_fit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace zeft;

// An empty optional means that the call was not made or was refused, which lets a test tell "left
// alone" from "set to the same value".
struct FakePlacer final : WindowPlacer {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> sized;
  std::optional<std::pair<std::int32_t, std::int32_t>> moved;
  bool refuse_resize = false;
  bool refuse_move = false;
  std::expected<void, std::string> set_inner_size(std::uint32_t w, std::uint32_t h) override {
    // Returns before storing, so a refused size never shows up in sized.
    if (refuse_resize) return std::unexpected(std::string("the window manager said no"));
    sized = {w, h};
    return {};
  }
  std::expected<void, std::string> set_outer_position(std::int32_t x, std::int32_t y) override {
    if (refuse_move) return std::unexpected(std::string("no moving"));
    moved = {x, y};
    return {};
  }
};

PlacementRecord info(std::string text) { return {spdlog::level::info, std::move(text)}; }
PlacementRecord warn(std::string text) { return {spdlog::level::warn, std::move(text)}; }

TEST(WindowFit, TooLargeWindowShrinksAndMovesIntoTheWorkArea) {
  FakePlacer placer;
  // The decorations take 928 - 900 = 28 in height and nothing in width, so the content may be 1280
  // by 775 - 28 = 747. The outer size is then exactly the work area, which leaves (0, 25) as the
  // one position that fits.
  auto records = fit_window_to_work_area({-80, 0, 1440, 928, 1440, 900}, {0, 25, 1280, 775}, placer);
  EXPECT_EQ(placer.sized, (std::pair<std::uint32_t, std::uint32_t>{1280, 747}));
  EXPECT_EQ(placer.moved, (std::pair<std::int32_t, std::int32_t>{0, 25}));
  EXPECT_EQ(records, (std::vector<PlacementRecord>{
                         info("window is 1440x928 inside a 1280x775 work area — shrinking to 1280x747"),
                         info("window at (-80, 0) 1280x775 is outside the work area at (0, 25) 1280x775 — moving it "
                              "to (0, 25)")}));
}

TEST(WindowFit, WindowThatFitsIsLeftAloneWithoutARecord) {
  FakePlacer placer;
  // The position may go up to 1920 - 1440 = 480 across and 1050 - 928 = 122 down, so (100, 100) is
  // within both limits.
  auto records = fit_window_to_work_area({100, 100, 1440, 928, 1440, 900}, {0, 0, 1920, 1050}, placer);
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(placer.sized);
  EXPECT_FALSE(placer.moved);
}

TEST(WindowFit, WindowOffTheRightEdgeIsOnlyMoved) {
  FakePlacer placer;
  // 1440 wide at x = 680 on a 1920 work area: 200 px beyond the right edge.
  auto records = fit_window_to_work_area({680, 50, 1440, 928, 1440, 900}, {0, 0, 1920, 1050}, placer);
  EXPECT_FALSE(placer.sized);
  // The furthest left edge that fits is 1920 - 1440 = 480; y = 50 is already in range and is
  // passed on unchanged.
  EXPECT_EQ(placer.moved, (std::pair<std::int32_t, std::int32_t>{480, 50}));
  EXPECT_EQ(records, (std::vector<PlacementRecord>{info(
                         "window at (680, 50) 1440x928 is outside the work area at (0, 0) 1920x1050 — moving it to "
                         "(480, 50)")}));
}

TEST(WindowFit, WorkAreaNarrowerThanTheDecorationsGivesOnePixel) {
  FakePlacer placer;
  // Decorations 40 wide and 30 high; the work area is 30 x 20.
  fit_window_to_work_area({0, 0, 840, 630, 800, 600}, {0, 0, 30, 20}, placer);
  // 30 - 40 and 20 - 30 are both negative, so each side is raised to 1.
  EXPECT_EQ(placer.sized, (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  FakePlacer exact;
  // A difference of exactly 1 stays 1.
  fit_window_to_work_area({0, 0, 840, 630, 800, 600}, {0, 0, 41, 31}, exact);
  EXPECT_EQ(exact.sized, (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
}

TEST(WindowFit, PartlyAboveTheTopMovesToTheTop) {
  FakePlacer placer;
  fit_window_to_work_area({200, -30, 800, 628, 800, 600}, {0, 27, 1920, 1053}, placer);
  // Only y is out of range; x = 200 is handed over again because the placer takes both coordinates
  // at once.
  EXPECT_EQ(placer.moved, (std::pair<std::int32_t, std::int32_t>{200, 27}));
}

TEST(WindowFit, RefusedResizeKeepsTheOldOuterSizeForTheMove) {
  FakePlacer placer;
  placer.refuse_resize = true;
  // The second info record is what proves the point: it names the old 1440x928, not the 1280x775 a
  // successful resize would have given.
  auto records = fit_window_to_work_area({10, 10, 1440, 928, 1440, 900}, {0, 25, 1280, 775}, placer);
  EXPECT_EQ(records, (std::vector<PlacementRecord>{
                         info("window is 1440x928 inside a 1280x775 work area — shrinking to 1280x747"),
                         warn("the window could not be resized: the window manager said no"),
                         info("window at (10, 10) 1440x928 is outside the work area at (0, 25) 1280x775 — moving it "
                              "to (0, 25)")}));
  EXPECT_EQ(placer.moved, (std::pair<std::int32_t, std::int32_t>{0, 25}));
}

TEST(WindowFit, RefusedMoveIsAWarning) {
  FakePlacer placer;
  placer.refuse_move = true;
  auto records = fit_window_to_work_area({-5, 0, 100, 100, 100, 100}, {0, 0, 500, 500}, placer);
  // The window fits in size, so the two records are the intended move to x = 0 and its refusal.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], warn("the window could not be moved: no moving"));
}

}  // namespace
