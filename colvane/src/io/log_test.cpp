/*
 * Checks that dropped records are never formatted, whether they fall below the sink's level or no
 * sink is installed. Counted makes this visible: its formatter raises a counter whenever it runs,
 * so zero means record() returned before fmt::format.
 */
#include "io/log.hpp"

#include <gtest/gtest.h>

#include "io/capture_sink_for_tests.hpp"

namespace {

// Counts how often it is formatted.
struct Counted {
  // A pointer, because the formatter gets a const Counted and still has to count.
  int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
  auto format(const Counted& c, fmt::format_context& ctx) const {
    ++*c.formatted;
    return fmt::formatter<std::string_view>::format("counted", ctx);
  }
};

namespace colvane {

TEST(EngineLog, SinkGetsOnlyRecordsAtOrAboveItsLevelAndNothingBelowIsFormatted) {
  test::ScopedCapture capture(log::Level::Warn);
  int formatted = 0;
  log::info(log::target_shape_modification, "info {}", Counted{&formatted});
  log::debug(log::target_import, "debug {}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);
  log::warn(log::target_import, "warn {}", Counted{&formatted});
  log::error(log::target_import, "error {}", 7);
  EXPECT_EQ(formatted, 1);
  const auto records = capture.sink().records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "colvane::io::import");
  EXPECT_EQ(records[0].level, log::Level::Warn);
  EXPECT_EQ(records[0].message, "warn counted");
  EXPECT_EQ(records[1].level, log::Level::Error);
  EXPECT_EQ(records[1].message, "error 7");
}

TEST(EngineLog, WithoutSinkNothingIsFormatted) {
  // The sink is process-wide, so the test clears it instead of relying on what ran before.
  log::set_sink(nullptr);
  int formatted = 0;
  log::error(log::target_import, "{}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);
}

}  // namespace colvane
