/*
 * Holds the direct reading against the generic one, with the generic answer as the measure. Each
 * text goes through the direct, the generic and the public reading, and expect_agree compares the
 * results as fingerprint strings, or the error messages when the text is refused. The texts are
 * plain ones that the direct reading must take, hand-picked odd or broken ones, and thousands made
 * by random damage to a valid job. The job builder and kSettings supply the surrounding valid
 * text, so a case needs to spell out only the piece under test.
 */
#include "plot_json/direct_records.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include <fmt/format.h>

#include "plot_json/job_json.hpp"

namespace zeft::plotter::json {
namespace {

// Every field, doubles by their bits: -0.0 and 0.0 differ here.
std::string bits(double v) { return fmt::format("{:016x}", std::bit_cast<std::uint64_t>(v)); }
// An absent value prints as "-", which no 16-digit bit pattern, number or boolean can print as, so
// null and zero stay apart.
template <class T>
std::string bits(const std::optional<T>& v) {
  if (!v) return "-";
  if constexpr (std::is_same_v<T, double>) return bits(*v);
  else return fmt::format("{}", *v);
}

// Flattens a job into one string, so that a single comparison covers it and a failure prints both
// sides. A field left out here would go uncompared in all the job tests, so a new field of the
// record belongs here too.
std::string fingerprint(const PlotJob& j) {
  const PlotSettings& s = j.settings;
  std::string out = fmt::format("{}|{}|{} {} {} {} {} {} {}|{} {} {} {} {} {} {} {} {} {}|", j.driver_id,
                                j.driver_revision, s.copies, s.multi_cut, word(s.sort), word(s.start_point), s.mirror,
                                s.axis_swap, s.cut_by_colour, bits(s.weed_border), bits(s.move_offset_in[0]),
                                bits(s.move_offset_in[1]), bits(s.advance_in), s.cross_cut, bits(s.condition),
                                bits(s.overcut_in), s.stop_at_end, bits(s.arcs), bits(s.segment_in));
  // Tools, contours and points are written in their stored order, so a reordering also shows as a
  // difference.
  for (const ToolAssign& t : s.tool_map) out += fmt::format("[{}:{}]", t.colour, t.tool);
  out += fmt::format("|{} {} {}|{} {}|{} {}|", bits(j.blank.width_in), bits(j.blank.height_in),
                     bits(j.blank.at_y_in), bits(j.witness.width_in), bits(j.witness.height_in), bits(j.tolerance_in),
                     j.calibration);
  for (const Contour& c : j.contours) {
    out += fmt::format("<{}|{}|{}|{}", c.id, c.part, c.colour, c.closed);
    for (const JobPoint& p : c.points) out += " " + bits(p[0]) + "," + bits(p[1]);
    out += ">";
  }
  return out;
}

std::string fingerprint(const CalibrationRecord& r) {
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}", r.schema, r.driver_id, r.driver_revision, r.measured_on,
                     bits(r.measured_feed_in), bits(r.measured_across_in), r.notch_feed_end, r.notch_across_far,
                     r.note);
}

// The generic reading: the whole text into a document, then the record.
JsonRead<PlotJob> generic_job(std::string_view text) {
  auto value = parse_strict(text);
  // The parser's error is passed on unchanged, because the public reading is expected to report
  // the very same words.
  if (!value) return std::unexpected(value.error());
  return read_plot_job(*value);
}
JsonRead<CalibrationRecord> generic_record(std::string_view text) {
  auto value = parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_calibration_record(*value);
}

// The direct reading never answers what the generic one would not, and the
// public reading answers exactly what the generic one does.
template <class Direct, class Generic, class Public>
void expect_agree(const std::string& text, Direct direct, Generic generic, Public from_text) {
  const auto d = direct(text);
  const auto g = generic(text);
  const auto p = from_text(text);
  // The generic result decides the branch. A direct reading that answers none for an accepted text
  // passes here, as giving up is allowed; the tests that need an answer ask for it separately.
  if (g) {
    // Asserted rather than expected, since the next line dereferences p.
    ASSERT_TRUE(p) << text << "\n" << p.error();
    EXPECT_EQ(fingerprint(*p), fingerprint(*g)) << text;
    if (d) {
      EXPECT_EQ(fingerprint(*d), fingerprint(*g)) << text;
    }
  } else {
    // The direction that matters most: an answer here would let a text through that the strict
    // reading refuses.
    EXPECT_FALSE(d) << "read directly what the generic reading refuses (" << g.error() << "): " << text;
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error(), g.error()) << text;
  }
}

void expect_job_agrees(const std::string& text) {
  expect_agree(text, read_plot_job_direct, generic_job, plot_job_from_text);
}

// Uses all seventeen settings keys. Two nullable ones are null, the second tool entry has its keys
// in reverse order, and segment_in is a whole number read into a double.
const std::string kSettings =
    R"({"copies":1,"multi_cut":2,"sort":"serpentine","start_point":"left","mirror":true,"axis_swap":false,)"
    R"("cut_by_colour":true,"weed_border":0.25,"tool_map":[{"colour":"#e30613","tool":2},{"tool":1,"colour":"x"}],)"
    R"("move_offset_in":[0.5,-1e-3],"advance_in":null,"cross_cut":true,"condition":7,"overcut_in":0.02,)"
    R"("stop_at_end":false,"arcs":null,"segment_in":24})";

// `points` and `id` are pasted in as raw JSON, so `id` brings its own quotes and may be a broken
// string or a number. `extra` lands just before the closing brace and has to start with its own
// comma.
std::string job(const std::string& points, const std::string& id = R"("a")", const std::string& extra = "") {
  return R"({"driver_id":"d","driver_revision":3,"settings":)" + kSettings +
         R"(,"blank":{"width_in":10,"height_in":24,"at_y_in":0},"contours":[{"id":)" + id +
         R"(,"part":"p","colour":"#009846","closed":true,"points":)" + points +
         R"(}],"witness":{"width_in":1,"height_in":1})" + extra + "}";
}

TEST(DirectRecords, TakesThePlainRoadWithTheGenericValues) {
  const std::vector<std::string> plain = {
      job("[[1,1],[2,1],[2,2]]"),
      job("[]"),
      // Whole numbers through their 64-bit value, the rest rounded once.
      job("[[-0,0],[-0.0,0.0],[1E+2,1e-2],[0.1,0.30000000000000004],[-9223372036854775808,9223372036854775807]]"),
      job("[[1234567890123456789,-1234567890123456789],[5e-324,2.2250738585072014e-308]]"),
      job("[[1.7976931348623157e308,-1.7976931348623157e308],[123456789012345678e-5,0.000001]]"),
      // Texts: escapes, characters outside ASCII, a surrogate pair, a NUL.
      job("[]", R"("a\"b\\c\/d\b\f\n\r\t\u00e9\uD83D\uDE00\u0000")"),
      job("[]", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f\""),
      job("[[1,2]]", R"("a")", R"(,"tolerance_in":0.005,"calibration":true)"),
      " \n\t\r" + job(" [ [ 1 , 2 ] ] ") + " \n",
  };
  for (const std::string& text : plain) {
    // Agreement alone would also hold for a reader that always gave up, so here an answer is
    // demanded as well.
    EXPECT_TRUE(read_plot_job_direct(text)) << text;
    expect_job_agrees(text);
  }
}

TEST(DirectRecords, LeavesEveryOtherTextToTheGenericReading) {
  // Texts the generic reading accepts in a form this reader does not take, and
  // texts it refuses: the public reading must give the generic answer for all.
  const std::vector<std::string> texts = {
      "\xEF\xBB\xBF" + job("[]"),                                   // byte order mark
      job("[]") + std::string(1, '\0') + "tail",                    // a NUL ends the generic input
      job("[[1e400,-1e400]]"),                                      // beyond the doubles
      job("[[18446744073709551616,-9223372036854775809]]"),         // beyond 64-bit integers
      job("[[18446744073709551615,10000000000000000000]]"),         // twenty digits
      job("[[1e-400,0]]"),
      job("[]", R"("\u0061")"),
      R"(["d", 3, [1, 0, "database", "top", false, false, false], [10, 24, 0],
          [["a", "", "#009846", false, [[0, 0], [1, 0]]]], [1, 0]])",  // positional records
      job("[]", R"("a")", R"(,"driver_id":"e")"),                   // a key twice
      job("[]", R"("a")", R"(,"zeal":1)"),                          // an unknown key
      job("[]", R"("a")", R"(,"tolerance_in":null)"),
      job("[]", R"("a")", R"(,"calibration":"yes")"),
      job("[[1,2,3]]"), job("[[1]]"), job("[[1,\"2\"]]"), job("[[true,1]]"), job("[3]"), job("{}"),
      job("[[01,1]]"), job("[[1.,1]]"), job("[[.5,1]]"), job("[[+1,1]]"), job("[[1e,1]]"), job("[[-,1]]"),
      job("[[NaN,1]]"), job("[[1,1],]"), job("[,[1,1]]"), job("[[1,1]"),
      job("[]", R"("a\x")"), job("[]", R"("\uD83D")"), job("[]", R"("\uDE00")"), job("[]", R"("\uD83Dx")"),
      job("[]", R"("\u12G4")"), job("[]", "\"\t\""), job("[]", "\"\xc0\xaf\""), job("[]", "\"\xed\xa0\x80\""),
      job("[]", "\"\xf4\x90\x80\x80\""), job("[]", "\"\xe2\x82\""), job("[]", "\"\x80\""), job("[]", "5"),
      job("[]").substr(0, 40), job("[]") + "}", job("[]") + " x", "", " ", "null", "[]", "{}",
      R"({"driver_id":"d","driver_revision":-0,"settings":)" + kSettings +
          R"(,"blank":{"width_in":1,"height_in":1,"at_y_in":0},"contours":[],"witness":{"width_in":0,"height_in":0}})",
      R"({"driver_id":"d","driver_revision":4294967296})",
      R"({"driver_id":"d","driver_revision":1.0})",
  };
  // Only agreement is asked for, not whether the direct reading took the text. For instance
  // 18446744073709551615 fits in 64 unsigned bits, but its twenty digits make the direct reading
  // give up.
  for (const std::string& text : texts) expect_job_agrees(text);
  // One refusal per kind of settings value, in a job that is otherwise plain.
  const std::string minimal =
      R"({"copies":1,"multi_cut":1,"sort":"nearest","start_point":"current","mirror":false,"axis_swap":false,)"
      R"("cut_by_colour":false})";
  // Replaces the first occurrence of `from`, which must be in `minimal` letter for letter:
  // otherwise find gives npos and replace throws.
  auto swapped = [&](const std::string& from, const std::string& to) {
    std::string out = minimal;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  // Drops the closing brace, adds the new members and closes the object again.
  auto with = [&](const std::string& more) { return minimal.substr(0, minimal.size() - 1) + "," + more + "}"; };
  const std::vector<std::string> settings = {
      minimal,
      swapped(R"("copies":1)", R"("copies":-1)"),
      swapped(R"("copies":1)", R"("copies":1.5)"),
      swapped(R"("copies":1)", R"("copies":4294967296)"),
      swapped(R"("sort":"nearest")", R"("sort":"Nearest")"),
      swapped(R"("mirror":false)", R"("mirror":1)"),
      swapped(R"("copies":1,)", ""),
      with(R"("weed_border":"1")"),
      with(R"("tool_map":[{"colour":"c"}])"),
      with(R"("tool_map":[{"colour":"c","tool":1,"pen":2}])"),
      with(R"("tool_map":{})"),
      with(R"("move_offset_in":null)"),
      with(R"("condition":-1)"),
      with(R"("arcs":0)"),
      with(R"("overcut_in":null)"),
      with(R"("smoothing":1)"),
  };
  for (const std::string& s : settings) {
    std::string text = job("[]");
    // Works because job() embeds kSettings verbatim; the rest of the job stays valid, so a refusal
    // comes from the settings.
    text.replace(text.find(kSettings), kSettings.size(), s);
    expect_job_agrees(text);
  }
}

// Random damage to a job that uses every record and every kind of value: the
// two readings must agree on every text that comes out.
TEST(DirectRecords, AgreesWithTheGenericReadingOnDamagedTexts) {
  const std::string base = job(R"([[1.5,-2],[0,1e2],[3.25,4]])", R"("x\"y\u00e9")", R"(,"tolerance_in":0.005)");
  // Holds structural characters, digits, letters of the literals and escapes, a control byte, and
  // UTF-8 bytes that are broken alone but form a character as c3 a9. Random edits thus tend to
  // land near valid JSON rather than in plain noise.
  const std::string alphabet = "{}[]\",:0123456789.-+eE \\u/tfnlarsx\x01\x80\xc3\xa9";
  // The fixed seed makes a failing text come back on the next run with the same standard library.
  std::mt19937_64 rng(104'36);
  // Gives an index from 0 to n - 1. n must not be zero, as n - 1 would wrap around.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(pick(3));
    // Deletions could empty a short text, and pick(0) is not allowed, hence the second condition.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = pick(text.size());
      // With equal odds: delete a character, insert one, overwrite one, or copy a piece elsewhere.
      switch (pick(4)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[pick(alphabet.size())]); break;
        case 2: text[at] = alphabet[pick(alphabet.size())]; break;
        default: {
          // From 1 to 30 characters, and no more than remain after `at`: with 5 left, the length
          // is 1 to 5.
          const std::size_t len = 1 + pick(std::min<std::size_t>(30, text.size() - at));
          // Copying a piece can double keys, brackets or commas, which single-character edits
          // seldom do.
          text.insert(pick(text.size()), text.substr(at, len));
        }
      }
    }
    expect_job_agrees(text);
    // Stops at the first disagreement, so that one fault does not fill the log with thousands of
    // reports.
    if (HasFailure()) break;
  }
}

TEST(DirectRecords, CalibrationRecordAgreesWithTheGenericReading) {
  // Left without its closing brace, so that each tail below can add members and close it, or leave
  // it cut short.
  const std::string base =
      R"({"schema":1,"driver_id":"tc-60","driver_revision":4,"measured_feed_in":9.9,"measured_across_in":6,)"
      R"("notch_feed_end":false,"notch_across_far":true)";
  auto agree = [](const std::string& text) {
    expect_agree(text, read_calibration_record_direct, generic_record, calibration_record_from_text);
  };
  // Without the two optional keys, and on the next line with both, the direct reading itself must
  // answer.
  EXPECT_TRUE(read_calibration_record_direct(base + "}"));
  EXPECT_TRUE(read_calibration_record_direct(base + R"(,"measured_on":"2024-06-01","note":"on \"Bay 2\""})"));
  // After the two valid endings come an unknown key, a repeated key, a null and a number where
  // text belongs, and two endings that leave the object open.
  for (const std::string& tail :
       {std::string("}"), std::string(R"(,"measured_on":"2024-06-01","note":"on \"Bay 2\""})"),
        std::string(R"(,"operator":"x"})"), std::string(R"(,"schema":1})"), std::string(R"(,"note":null})"),
        std::string(R"(,"measured_on":5})"), std::string(","), std::string("")}) {
    agree(base + tail);
  }
  // The revision is unsigned, so a negative one is refused before the missing keys come into
  // question.
  agree(R"({"schema":1,"driver_id":"d","driver_revision":-2})");
  agree(R"({"schema":1,"driver_id":"d","driver_revision":2,"measured_feed_in":"10"})");
  // Well formed with good values, but measured_across_in is missing, so the refusal comes from the
  // check for required keys.
  agree(R"({"schema":1,"driver_id":"d","driver_revision":2,"measured_feed_in":10,"notch_feed_end":false,
            "notch_across_far":true})");
}

}  // namespace
}  // namespace zeft::plotter::json
