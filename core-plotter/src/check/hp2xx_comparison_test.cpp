// Our HP-GL streams as a program nobody here wrote reads them: Debian's hp2xx
// converts each compiled stream back to HP-GL of its own (scaled to its page), and
// its pen-down polylines must lie on the job's contours and cover them.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "emit/compile_plot_job.hpp"
#include "job/job_fixtures.hpp"
#include "transform/transform_job.hpp"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that hp2xx runs
// with the test's own environment.
extern char** environ;

namespace zeft::plotter {
namespace {

namespace fs = std::filesystem;

// Doubles rather than integer plotter units, because undoing hp2xx's scale gives fractional
// positions.
struct Pt {
  double x;
  double y;
};
using Polyline = std::vector<Pt>;

// Owns a fresh directory for the length of the test. If creation fails, path() stays empty, which
// the test checks before use and the destructor takes as nothing to remove.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable string, and the final name is
    // read back from the same buffer.
    std::string pattern = (fs::temp_directory_path() / "hp2xx-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// hp2xx without a shell, with a time limit; its output file's text, or nothing.
std::optional<std::string> run_hp2xx(const fs::path& in, const fs::path& out) {
  std::vector<std::string> args{"hp2xx", "-q", "-m", "hpgl", "-f", out.string(), in.string()};
  std::vector<char*> argv;
  // argv points into the strings of `args`, so `args` must be complete before this loop and
  // outlive the spawn. The list has to end in a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "hp2xx", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // With WNOHANG, waitpid returns 0 while the child is still running, which lets the loop poll the
  // deadline every 5 ms.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends soon; without it the killed child
      // would stay behind as a zombie.
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // An output file that cannot be opened gives an empty string, not nullopt. The test then fails
  // on finding no polylines.
  std::ifstream f(out, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Pen-down polylines of hp2xx's HP-GL output (absolute PU/PD with one pair each).
std::vector<Polyline> pen_down_polylines(const std::string& hpgl) {
  std::vector<Polyline> out;
  // The last commanded position, followed through pen-up moves as well, because a PD names only
  // where the stroke ends.
  Pt pen{0, 0};
  bool drawing = false;
  std::stringstream tokens(hpgl);
  std::string token;
  while (std::getline(tokens, token, ';')) {
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.front()))) token.erase(0, 1);
    if (token.size() < 2) continue;
    const std::string mnemonic = token.substr(0, 2);
    const std::string rest = token.substr(2);
    const auto comma = rest.find(',');
    if (mnemonic != "PU" && mnemonic != "PD") continue;
    // A bare PU lifts the pen without moving it. A bare PD is passed over, since the next PD with
    // a pair opens the polyline anyway.
    if (comma == std::string::npos) {
      if (mnemonic == "PU") drawing = false;
      continue;
    }
    const Pt p{std::strtod(rest.c_str(), nullptr), std::strtod(rest.c_str() + comma + 1, nullptr)};
    if (mnemonic == "PU") {
      drawing = false;
    } else {
      // A new stroke begins where the pen came down: PU0,0;PD10,0;PD10,5; gives the single
      // polyline (0,0), (10,0), (10,5).
      if (!drawing) out.push_back({pen});
      out.back().push_back(p);
      drawing = true;
    }
    pen = p;
  }
  return out;
}

double segment_distance(Pt p, Pt a, Pt b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double l2 = vx * vx + vy * vy;
  // A segment of no length would divide by zero; t = 0 measures to its single point.
  double t = l2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// The farthest any vertex of `from` lies from the segments of `to`.
double farthest(const std::vector<Polyline>& from, const std::vector<Polyline>& to) {
  double worst = 0;
  for (const auto& line : from) {
    for (const Pt& p : line) {
      // Stays infinite when `to` holds nothing to measure against, so an empty side fails the
      // tolerance instead of passing with 0.
      double best = std::numeric_limits<double>::infinity();
      for (const auto& other : to) {
        for (std::size_t i = 0; i + 1 < other.size(); ++i) best = std::min(best, segment_distance(p, other[i], other[i + 1]));
        if (other.size() == 1) best = std::min(best, std::hypot(p.x - other[0].x, p.y - other[0].y));
      }
      worst = std::max(worst, best);
    }
  }
  return worst;
}

// Starts inside out, with the minima at +infinity and the maxima at -infinity, so the first point
// sets all four sides. The initialisers read x0, which therefore has to be declared first.
struct Box {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  void add(Pt p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

Box box_of(const std::vector<Polyline>& lines) {
  Box b;
  for (const auto& l : lines) {
    for (const Pt& p : l) b.add(p);
  }
  return b;
}

// The job's contours in plotter units, closed ones closed.
std::vector<Polyline> job_contours(const PlotJob& job, const Driver& d) {
  std::vector<Polyline> out;
  auto t = transform_job(job, d);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded here
  // and an empty list returned.
  EXPECT_TRUE(t.has_value());
  if (!t) return out;
  for (const PlotPiece& piece : t->pieces) {
    Polyline line;
    for (const auto& p : piece.points) line.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    // Distances are taken between consecutive points, so the closing side counts only if the first
    // point is repeated at the end.
    if (piece.closed) line.push_back(line.front());
    out.push_back(std::move(line));
  }
  return out;
}

Contour arc(std::string id, double cx, double cy, double r, int from_deg, int to_deg) {
  std::vector<JobPoint> pts;
  // One point per degree with both ends included, so 0 to 150 gives 151 points.
  for (int a = from_deg; a <= to_deg; ++a) {
    pts.push_back({cx + r * std::cos(a * 0.017453292519943295), cy + r * std::sin(a * 0.017453292519943295)});
  }
  return test::contour(std::move(id), std::move(pts));
}

TEST(Hp2xxComparison, PenDownPolylinesLieOnTheJobsContours) {
  struct Case {
    const char* name;
    std::function<void(PlotJob&, Driver&)> setup;
    bool expect_arcs;
  } cases[] = {
      {"the square", [](PlotJob&, Driver&) {}, false},
      {"copies with mirror",
       [](PlotJob& j, Driver&) {
         j.contours.push_back(test::contour("tick", {{1.2, 1.2}, {1.8, 1.5}}));
         j.settings.copies = 3;
         j.settings.mirror = true;
       },
       false},
      {"a fitted arc",
       [](PlotJob& j, Driver& d) {
         d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
         d.commands.arc_chord_deg = 5;
         j.contours = {arc("bow", 4, 4, 2, 0, 150)};
       },
       true},
      {"a long line cut in panels",
       [](PlotJob& j, Driver&) {
         j.contours.push_back(test::contour("long", {{0.5, 4}, {9.5, 4.5}}));
         j.settings.segment_in = 2;
       },
       false},
  };
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  for (const Case& c : cases) {
    // Job and driver are built anew for each case, so what one setup changes cannot reach the
    // next.
    PlotJob job = test::fixture_job({test::square("sq", 1, 1, 1)});
    Driver d = test::fixture_driver();
    c.setup(job, d);
    test::fit_witness(job);
    auto compiled = compile_plot_job(job, d, true);
    ASSERT_TRUE(compiled.has_value()) << c.name << ": " << compiled.error().message;
    // Makes sure the case exercises what its name says: the arc case must really send AR, and the
    // others must not.
    EXPECT_EQ(compiled->bytes->find("AR") != std::string::npos, c.expect_arcs) << c.name;
    const fs::path in = tmp.path() / "stream.plt";
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before hp2xx opens it.
    std::ofstream(in, std::ios::binary) << *compiled->bytes;
    const auto converted = run_hp2xx(in, tmp.path() / "out.hpgl");
    ASSERT_TRUE(converted.has_value()) << "hp2xx did not run (the test set-up installs it): " << c.name;

    const auto theirs = pen_down_polylines(*converted);
    const auto ours = job_contours(job, d);
    ASSERT_FALSE(theirs.empty()) << c.name;
    // hp2xx scales the drawing to its page and moves it to its origin: undo that
    // with the two bounding boxes, and require one scale for both axes.
    const Box a = box_of(theirs);
    const Box b = box_of(ours);
    // Needs a drawing with some width and height, or the division is by zero. If ours spans 1016
    // to 2032 and theirs 0 to 400, sx is about 0.394 and their x of 200 maps back to 1524.
    const double sx = (a.x1 - a.x0) / (b.x1 - b.x0);
    const double sy = (a.y1 - a.y0) / (b.y1 - b.y0);
    ASSERT_NEAR(sx / sy, 1.0, 1e-3) << c.name;
    std::vector<Polyline> mapped;
    for (const auto& line : theirs) {
      Polyline m;
      for (const Pt& p : line) m.push_back({(p.x - a.x0) / sx + b.x0, (p.y - a.y0) / sy + b.y0});
      mapped.push_back(std::move(m));
    }
    // Within 0.005 in at 1016 units per inch, arcs chorded by hp2xx included.
    const double tolerance = 5.08;
    // The first direction catches strokes that stray from the job, the second catches parts of the
    // job that were never drawn; neither alone would notice both.
    EXPECT_LE(farthest(mapped, ours), tolerance) << c.name;
    EXPECT_LE(farthest(ours, mapped), tolerance) << c.name;
  }
}

}  // namespace
}  // namespace zeft::plotter
