/*
 * Supplies tests with complete small driver descriptions that can be altered line by line. A test
 * takes one of the two minimal texts, changes it through the chained editing methods and calls
 * text() to get the string to parse. Each call builds a fresh object, so edits in one test cannot
 * reach another.
 */
#pragma once
// Small driver texts for the tests of the reader, the validation and the
// compiler: a minimal HP-GL and a minimal DM/PL description as root-level lines,
// so a test can replace or add one line.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeft::plotter::test {

struct DriverLines {
  std::vector<std::string> lines;

  // Replaces the line that begins with `key` (followed by " =").
  DriverLines& set(const std::string& key, const std::string& line) {
    for (auto& l : lines) {
      // Searching backwards from position 0 makes this a test of the line's beginning only. The
      // added " =" stops a key from matching a longer one that starts with it.
      if (l.rfind(key + " =", 0) == 0) {
        l = line;
        return *this;
      }
    }
    // A missing key throws, so a misspelt name cannot leave the text unchanged and let the test
    // pass for the wrong reason.
    throw std::logic_error("no line for key " + key);
  }
  DriverLines& drop(const std::string& key) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it->rfind(key + " =", 0) == 0) {
        // Erasing invalidates the iterator, so the method returns at once and removes only the
        // first match.
        lines.erase(it);
        return *this;
      }
    }
    throw std::logic_error("no line for key " + key);
  }
  DriverLines& add(const std::string& line) {
    // Nothing is checked here, so a key that is already present ends up in the text twice.
    lines.push_back(line);
    return *this;
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
};

inline DriverLines minimal_hpgl() {
  // Each key and its whole value form one element, even where the literal is broken over two
  // source lines, because set and drop work on whole elements.
  return DriverLines{{
      "schema = 1",
      "id = \"mini-hpgl\"",
      "revision = 1",
      "label = \"Mini HP-GL\"",
      "vendor = \"Testmaker\"",
      "model = \"M1\"",
      "status = \"standard\"",
      "provenance = { documents = [{ title = \"Manual\", retrieved = \"2024-01-02\" }] }",
      "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false, origin = { "
      "corner = \"lower-left\", across_positive = \"away\" } }",
      "limits = { max_across_in = 24, max_feed_in = 100 }",
      "language = { dialect = \"hpgl\" }",
      "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y};\", move_down = "
      "\"PD{x},{y};\", terminate = [\"PU0,0;\"] }",
      "capabilities = { tools = 1, arcs = false, cross_cut = false }",
      "end_of_job = { owner = \"host\" }",
      "transport = [{ kind = \"tcp_raw\", port = 9100 }]",
  }};
}

inline DriverLines minimal_dmpl() {
  return DriverLines{{
      "schema = 1",
      "id = \"mini-dmpl\"",
      "revision = 1",
      "label = \"Mini DM/PL\"",
      "vendor = \"Testmaker\"",
      "model = \"D1\"",
      "status = \"standard\"",
      "provenance = { documents = [{ title = \"Manual\", retrieved = \"2024-01-02\" }] }",
      "geometry = { plu_per_inch = 1000, feed_axis = \"x\", flip_across = false, origin = { "
      "corner = \"lower-left\", across_positive = \"away\" } }",
      "limits = { max_across_in = 24, max_feed_in = 100 }",
      "language = { dialect = \"dmpl\", terminator = \" \" }",
      "commands = { initialise = [\"EC1\"], move_up = \"U{x},{y}\", move_down = \"D{x},{y}\", "
      "terminate = [\"@\"] }",
      "capabilities = { tools = 1, arcs = false, cross_cut = false }",
      "end_of_job = { owner = \"host\" }",
      "transport = [{ kind = \"tcp_raw\", port = 9100 }]",
  }};
}

inline std::string read_testdata(const std::string& name) {
  // Binary mode keeps line endings and control bytes exactly as stored. CORE_PLOTTER_TESTDATA has
  // to be defined by the build as the directory path.
  std::ifstream in(std::string(CORE_PLOTTER_TESTDATA) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing test data " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zeft::plotter::test
