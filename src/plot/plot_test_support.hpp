/*
 * Builds driver descriptions as TOML text and lays them out on disk for a test. hpgl_driver yields
 * a full DriverText, set and add change it line by line, and text() joins it for ship or install
 * on a PlotFolders. Those two write to separate driver folders under one temporary root, and app()
 * gives an AppHandle the resource and data folders of that same root.
 */
#pragma once
// Helpers for the plot service tests: small driver texts, a resource and data
// folder per test, and an app handle that looks only there.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "test_support/temp_dir.hpp"

namespace zeft::plot::test {

// A driver description as root-level lines, so a test can swap one line.
struct DriverText {
  std::vector<std::string> lines;

  // Replaces the first line that starts with the key and " =", or appends one if there is none.
  // The space and equals sign keep "id" from matching a longer key such as "identity". The value
  // goes in verbatim, so a string must bring its own quotes.
  DriverText& set(const std::string& key, const std::string& value) {
    for (auto& l : lines) {
      if (l.rfind(key + " =", 0) == 0) {
        l = key + " = " + value;
        return *this;
      }
    }
    lines.push_back(key + " = " + value);
    return *this;
  }
  // Appends without looking for the key, so a key that is already present then stands in the text
  // twice.
  DriverText& add(const std::string& line) {
    lines.push_back(line);
    return *this;
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
};

// A small HP-GL description with the given id, revision and status.
inline DriverText hpgl_driver(const std::string& id, unsigned revision = 1, const std::string& status = "standard") {
  return DriverText{{
      "schema = 1",
      "id = \"" + id + "\"",
      "revision = " + std::to_string(revision),
      "label = \"Cutter " + id + "\"",
      "vendor = \"Testmaker\"",
      "model = \"M1\"",
      "status = \"" + status + "\"",
      "provenance = { documents = [{ title = \"Manual\", retrieved = \"2024-01-02\" }] }",
      "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false, origin = { corner = "
      "\"lower-left\", across_positive = \"away\" } }",
      "limits = { max_across_in = 24, max_feed_in = 100 }",
      "language = { dialect = \"hpgl\" }",
      "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = "
      "[\"PU0,0;\"] }",
      "capabilities = { tools = 1, arcs = false, cross_cut = false }",
      "end_of_job = { owner = \"host\" }",
      "transport = [{ kind = \"tcp_raw\", port = 9100 }]",
  }};
}

// A resource folder with "drivers" and a data folder per test.
class PlotFolders {
 public:
  // The data folder starts without "drivers"; write creates that folder at the first install.
  PlotFolders() {
    std::filesystem::create_directories(shipped());
    std::filesystem::create_directories(tmp_.path() / "data");
  }
  std::filesystem::path resources() const { return tmp_.path() / "resources"; }
  std::filesystem::path shipped() const { return resources() / "drivers"; }
  std::filesystem::path data() const { return tmp_.path() / "data"; }
  std::filesystem::path installed() const { return data() / "drivers"; }
  AppHandle app(EventSink& events) const { return AppHandle(events, AppHandle::Places{resources(), data()}); }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("could not write " + path.string());
  }
  // A file that cannot be opened reads as empty text, just like an empty file.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void ship(const std::string& file, const std::string& text) const { write(shipped() / file, text); }
  void install(const std::string& file, const std::string& text) const { write(installed() / file, text); }

 private:
  zeft::test::TempDir tmp_;
};

}  // namespace zeft::plot::test
