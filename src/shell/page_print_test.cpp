// What the page hears once a print has finished: printed, or failed with the
// reason, an empty or missing output file counting as failed.
#include "shell/page_print.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/temp_dir.hpp"

using zeft::shell::print_outcome;
using zeft::shell::PrintEnd;

// Runs print_outcome over a table of finished prints, with real files in a temporary folder
// because the function asks the file system for their size.
TEST(PagePrint, OutcomeOfAFinishedPrint) {
  zeft::test::TempDir dir;
  const std::string written = (dir.path() / "layout.pdf").string();
  const std::string empty = (dir.path() / "empty.pdf").string();
  const std::string missing = (dir.path() / "missing.pdf").string();
  std::ofstream(written) << "%PDF-1.5\n";
  // The braces matter: with parentheses this would be read as declaring a variable named empty,
  // and no file would be created.
  std::ofstream{empty};
  struct Case {
    const char* what;
    PrintEnd end;
    std::expected<std::string, std::string> outcome;
  } cases[] = {
      {"to a printer", {"", ""}, "printed"},
      {"to a file that holds the pages", {"", written}, "printed"},
      {"that WebKit says failed", {"Error printing: the printer is not accepting jobs", ""},
       std::unexpected("printing failed: Error printing: the printer is not accepting jobs")},
      {"that left an empty file (a full folder)", {"", empty},
       std::unexpected("printing failed: " + empty + " was left empty — the folder may be full or not writable")},
      {"that left no file", {"", missing},
       std::unexpected("printing failed: " + missing + " was not written (No such file or directory)")},
  };
  for (const auto& c : cases) {
    // Names the case in a failure's output, since the cases share one EXPECT_EQ.
    SCOPED_TRACE(c.what);
    // Compares which side is held as well as its text.
    EXPECT_EQ(print_outcome(c.end), c.outcome);
  }
}
