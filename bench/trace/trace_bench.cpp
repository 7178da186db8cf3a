// trace_bench: times trace_image as the desktop shell runs it, on the main
// thread: the arguments' JSON text read, the call dispatched through the
// production command table, the reply written. Prints one line per mask.
//
//   trace_bench [--repeat N]   (default 7 calls of the photo-sized mask; the noise mask once)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/invocation.hpp"

namespace {

using zeft::Json;

// Reports success for each event and drops it, so the dispatcher gets the event sink it needs and
// no event output enters the timings.
class NoEvents final : public zeft::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const Json&) override { return {}; }
};

// Row-major run lengths that alternate unset and set pixels, the first one counting unset pixels.
// They add up to width times height.
struct Mask {
  std::vector<std::uint32_t> runs;
  int width = 0, height = 0;
};

// Walks the pixels row by row and closes a run at each change of value. A run carries on over the
// end of a row, and the first is 0 when the first pixel is set: a 3 x 2 mask with only (0, 0) set
// gives {0, 1, 5}.
Mask mask_of(int width, int height, const std::function<bool(int, int)>& part) {
  Mask m{{}, width, height};
  bool value = false;
  std::uint32_t run = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (part(x, y) != value) {
        m.runs.push_back(run);
        value = !value;
        run = 0;
      }
      ++run;
    }
  }
  // The last run is still open when the loops end; without this push the runs would not cover the
  // whole mask.
  m.runs.push_back(run);
  return m;
}

// A template photographed on a table at the editor's largest size: a round
// part, a bracket with a hole and a slot, a rounded tab, and a little dust.
Mask photo_of_a_few_shapes() {
  // Tests the pixel's centre, hence the half added to both coordinates.
  auto in_disc = [](int x, int y, double cx, double cy, double r) {
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= r * r;
  };
  return mask_of(1200, 900, [&](int x, int y) {
    if (in_disc(x, y, 280, 420, 230) && !in_disc(x, y, 280, 420, 60)) return true;
    if (x >= 600 && x < 1100 && y >= 80 && y < 380 && !in_disc(x, y, 760, 230, 70) &&
        !(x >= 900 && x < 1040 && y >= 200 && y < 240)) {
      return true;
    }
    if (x >= 620 && x < 1150 && y >= 480 && y < 820 && (x < 1060 || in_disc(x, y, 1060, 650, 90))) return true;
    // The sum stays near 104 million at the far corner, well within an int. Pixel (0, 0) satisfies
    // it too, so this mask begins with a run of 0.
    return (x * 7919 + y * 104729) % 50021 == 0;  // scattered single-pixel dust
  });
}

// The standard fixes the sequence of mt19937, so a seed gives the same mask everywhere. The pixels
// are drawn up front, one byte each, and then looked up by position.
Mask noise(int side, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side);
  for (auto& p : pixels) p = random() & 1u;
  return mask_of(side, side, [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * side + x] != 0; });
}

struct Timing {
  double ms = 0;
  zeft::Answer answer;
};

// The reading spans parsing the text, dispatch and delivery of the reply. The responder writes to
// a local by reference, so the answer has to arrive before invoke returns.
Timing call(zeft::Dispatcher& dispatcher, const std::string& args_text) {
  const auto start = std::chrono::steady_clock::now();
  zeft::Answer answer;
  dispatcher.invoke(zeft::Invocation{"trace_image", zeft::Arguments("trace_image", Json::parse(args_text)),
                                     zeft::Responder([&answer](zeft::Answer a) { answer = std::move(a); })});
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), std::move(answer)};
}

// Needs a repeat of at least 1, because the median and best are read from the list of times. The
// arguments are serialised once, outside the timed part. Only a refusal in the last call makes
// this return false; a missed goal is merely printed, and a goal of 0 prints none.
bool bench(zeft::Dispatcher& dispatcher, const char* name, const Mask& mask, int repeat, double goal_ms) {
  const std::string args = Json{{"runs", mask.runs}, {"width", mask.width}, {"height", mask.height}}.dump();
  std::vector<double> ms;
  zeft::Answer answer;
  for (int i = 0; i < repeat; ++i) {
    Timing t = call(dispatcher, args);
    ms.push_back(t.ms);
    answer = std::move(t.answer);
  }
  if (!answer.ok) {
    std::printf("%-22s refused: %s\n", name, answer.json.c_str());
    return false;
  }
  std::sort(ms.begin(), ms.end());
  const std::size_t entries = Json::parse(answer.json).size();
  // The median is the element at half the count: the fourth smallest of 7, or the upper of the two
  // middle ones when the count is even.
  std::printf("%-22s %5d x %-5d %9zu runs %8zu contours %11zu reply bytes  median %9.1f ms  best %9.1f ms", name,
              mask.width, mask.height, mask.runs.size(), entries, answer.json.size(), ms[ms.size() / 2], ms.front());
  if (goal_ms > 0) std::printf("  (goal < %.0f ms: %s)", goal_ms, ms[ms.size() / 2] < goal_ms ? "met" : "MISSED");
  std::printf("\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which the maximum lifts to one call. A
      // --repeat with nothing after it goes to the usage message instead.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: trace_bench [--repeat N]\n");
      return 2;
    }
  }
  NoEvents events;
  zeft::Dispatcher dispatcher(zeft::production_command_table(), zeft::AppHandle(events));
  std::printf("trace_bench: trace_image on the main thread (arguments read, traced, reply written)\n");
  bool ok = bench(dispatcher, "photo, a few shapes", photo_of_a_few_shapes(), repeat, 100);
  // The call stands left of the && so that the noise mask is still timed when the photo was
  // refused.
  ok = bench(dispatcher, "noise, half set", noise(4096, 1), 1, 0) && ok;
  return ok ? 0 : 1;
}
