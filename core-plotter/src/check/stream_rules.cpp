/*
 * Holds a read-back token stream to the driver's and the job's rules, adding a finding for a
 * breach instead of stopping at it. check_stream_rules runs six passes one after another; they
 * share nothing but the growing findings list, so their order decides only the order of the
 * report. The last pass is the most involved: expected_end_of_job works out which mnemonics should
 * close the stream, and end_of_job_tail lines them up with its final tokens before it looks at
 * positions.
 */
#include "check/stream_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "check/list_form.hpp"
#include "driver/command_text.hpp"
#include "read/decimal_number.hpp"
#include "read/stream_tokens.hpp"
#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

// A chosen condition is enough by itself, while cutting by colour counts only on a machine with
// two or more tools. The answer decides whether expected_end_of_job expects SP at the end, so both
// ends of the comparison depend on it.
bool tool_selection_in_use(const PlotJob& job, const Driver& driver) {
  return job.settings.condition.has_value() ||
         (driver.capabilities.tools >= 2 && job.settings.cut_by_colour);
}

// Puts the leading "!" back, so a token with mnemonic XY and bang set gives "!XY". allowlist needs
// this form to match the set-origin command exactly.
std::string written_form(const StreamToken& token) {
  return token.bang ? "!" + token.mnemonic : token.mnemonic;
}

// Arcs are not motions here even though they move the head. Callers that care about the head
// position have to watch for AA and AR themselves, as end_of_job_tail does.
bool is_motion(const StreamToken& token) { return token.mnemonic == "PU" || token.mnemonic == "PD"; }

// The mnemonic a DM/PL terminate statement reads back as: a pen command, nothing,
// or "?" for a word the reader keeps as text.
std::optional<std::string> dmpl_statement_mnemonic(std::string_view statement) {
  statement = trim_whitespace(statement);
  if (statement == "@") return std::nullopt;
  std::size_t letters = 0;
  while (letters < statement.size() &&
         ((statement[letters] >= 'a' && statement[letters] <= 'z') ||
          (statement[letters] >= 'A' && statement[letters] <= 'Z'))) {
    ++letters;
  }
  const std::string word = ascii_uppercase(statement.substr(0, letters));
  std::vector<double> numbers;
  std::string_view rest = statement.substr(letters);
  // Blank pieces are dropped but an unreadable one becomes 0, so "1,,x" gives the two numbers 1
  // and 0. With no parameters at all the loop runs once, adds nothing and leaves.
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view piece = trim_whitespace(rest.substr(0, comma));
    if (!piece.empty()) numbers.push_back(parse_decimal(piece).value_or(0.0));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const DmplMeaning meaning = translate_dmpl_word(word, numbers);
  if (const auto* pen = std::get_if<DmplPenCommand>(&meaning)) return pen->mnemonic;
  if (std::holds_alternative<DmplDropped>(meaning)) return std::nullopt;
  return std::string("?");
}

// The reader hands over flags, not positions, so a fault that occurs many times still gives one
// finding.
void reader_facts(const ReadBack& rb, std::vector<Finding>& findings) {
  if (rb.pd_without_pu) {
    findings.push_back({"a PD begins a contour with no PU to its start — that draws a cut across the roll"});
  }
  if (rb.tool_change_down) findings.push_back({"a tool changes with the blade down"});
  if (rb.relative_seen) {
    findings.push_back({"PR appears; relative moves accumulate error across a job's points"});
  }
}

void allowlist(const Driver& driver, const ReadBack& rb, std::vector<Finding>& findings) {
  std::optional<std::string> origin;
  // The first set-origin step is the one that counts. Its command is exempt from the allowlist
  // because the driver itself asks for it.
  for (const EndStep& step : driver.end_of_job.steps) {
    if (step.step == EndStepKind::set_origin) {
      origin = normalise_mnemonic(step.command);
      break;
    }
  }
  const auto& allowed = v1_allowlist();
  for (const StreamToken& token : rb.tokens) {
    // The exemption skips both tests below. Any other G or M token with parameters gets two
    // findings, one for being outside the list and one for its shape.
    if (origin && written_form(token) == *origin) continue;
    if (!contains_word(token.mnemonic, allowed)) {
      findings.push_back({fmt::format("`{}` is outside the v1 allowlist {}", token.mnemonic, list_form(allowed))});
    }
    if ((token.mnemonic == "G" || token.mnemonic == "M") && !token.params.empty()) {
      findings.push_back({fmt::format("`{}` is G-code shaped", token.mnemonic)});
    }
  }
}

void data_breaks(const PlotJob& job, const Driver& driver, const ReadBack& rb,
                 std::vector<Finding>& findings) {
  // A driver that describes no separator has no selectable tokens to look for.
  if (!driver.separator) return;
  const std::vector<std::string> templates = template_mnemonics(driver);
  // A selectable token is accepted if the driver's own templates use it or if an end step asked
  // for it. A separator step counts as asking only when the job has cross cut switched on.
  std::vector<std::string> asked;
  for (const EndStep& step : driver.end_of_job.steps) {
    if (step.step == EndStepKind::set_origin ||
        (step.step == EndStepKind::separator && job.settings.cross_cut)) {
      asked.push_back(parse_mnemonic(step.command));
    }
  }
  for (const StreamToken& token : rb.tokens) {
    if (contains_word(token.mnemonic, driver.separator->selectable) &&
        !contains_word(token.mnemonic, templates) && !contains_word(token.mnemonic, asked)) {
      findings.push_back({fmt::format(
          "`{}` is a token this machine's panel may treat as a data break, and nothing asked for one",
          token.mnemonic)});
    }
  }
}

void coordinates(const Driver& driver, const ReadBack& rb, std::vector<Finding>& findings) {
  const auto& limit = driver.limits.max_coordinate_plu;
  for (const StreamToken& token : rb.tokens) {
    if (!is_motion(token)) continue;
    // Parameters are tested one by one, so a single move can give several findings. Both bounds
    // are inclusive: with a limit of 1000, the values 0 and 1000 pass and 1001 is reported.
    for (double n : token.params) {
      if (n < 0) {
        findings.push_back({fmt::format("a coordinate of {} is off the machine's own origin", shortest_decimal(n))});
      }
      if (limit && n > static_cast<double>(*limit)) {
        findings.push_back({fmt::format("a coordinate of {} exceeds this machine's {}", shortest_decimal(n), *limit)});
      }
    }
  }
}

void last_motion(const ReadBack& rb, std::vector<Finding>& findings) {
  // Searches from the end and judges only the first pen move it meets. Tokens after it, such as
  // SP, are stepped over, and a stream with no pen move gives no finding.
  for (auto it = rb.tokens.rbegin(); it != rb.tokens.rend(); ++it) {
    if (!is_motion(*it)) continue;
    if (it->mnemonic == "PD") {
      findings.push_back({fmt::format("the last motion command is `{}` — the job ends blade-down", it->mnemonic)});
    }
    return;
  }
}

bool pair_differs(double a0, double a1, double b0, double b1) {
  // A number that is not a number never equals anything.
  return !(a0 == b0) || !(a1 == b1);
}

void end_of_job_tail(const PlotJob& job, const Driver& driver, const ReadBack& rb,
                     std::vector<Finding>& findings) {
  const EndOfJobSequence expected = expected_end_of_job(job, driver);
  const auto& e = expected.mnemonics;
  const auto& tokens = rb.tokens;
  const std::size_t n = tokens.size();
  // This must come before the subtraction below, which is unsigned and would wrap round to a huge
  // index.
  if (n < e.size()) {
    findings.push_back({fmt::format("the stream is shorter than its own end-of-job sequence ({})", list_form(e))});
    return;
  }
  const std::size_t k = n - e.size();
  std::vector<std::string> tail;
  for (std::size_t i = k; i < n; ++i) tail.push_back(tokens[i].mnemonic);
  // Only mnemonics are compared, not parameters. A mismatch ends the pass, because the checks
  // below find the lift and the advance by their place in this alignment.
  if (tail != e) {
    findings.push_back({fmt::format("the job ends {} and the driver's `[end_of_job]` expands to {}",
                                    list_form(tail), list_form(e))});
    return;
  }

  // The expected sequence opens with PU and is therefore not empty, so index k exists and is the
  // closing lift.
  const StreamToken& lift = tokens[k];
  bool arc_since = false;
  // Counts down from k - 1 to 0 and does nothing when k is 0. It stops at the nearest pen move
  // before the lift, noting any arc passed on the way.
  for (std::size_t i = k; i-- > 0;) {
    if (tokens[i].mnemonic == "AA" || tokens[i].mnemonic == "AR") arc_since = true;
    if (!is_motion(tokens[i])) continue;
    // The last pair of the earlier move is where it ended. After PD 0,0,100,50 a lift to 100,50
    // passes and a lift to 0,0 is reported.
    const auto& before = tokens[i].params;
    // After an arc the head is where the arc ended, not at the last pen move's
    // point; comparing with that point would refuse every cut that ends on an arc.
    if (!arc_since && before.size() >= 2 && lift.params.size() >= 2 && driver.end_of_job.steps.empty() &&
        pair_differs(before[before.size() - 2], before[before.size() - 1], lift.params[0], lift.params[1])) {
      findings.push_back({"the closing lift moves the head; with no end-of-job steps armed it must be at the "
                          "position the head is already at"});
    }
    break;
  }

  if (!expected.advance) return;
  // The advance is an index into the expected sequence, so k shifts it onto the stream: with 20
  // tokens, 4 expected and an advance at 1, it is token 17.
  const std::size_t advance_index = k + *expected.advance;
  for (std::size_t i = advance_index + 1; i < n; ++i) {
    const StreamToken& t = tokens[i];
    if (t.mnemonic == "PU" && t.params.size() >= 2 && t.params[0] == 0 && t.params[1] == 0) {
      findings.push_back({"a bare PU0,0 follows the media advance — it winds the film back and undoes exactly "
                          "what the advance was for"});
    }
  }
  const std::size_t f = static_cast<std::size_t>(feed_axis_index(driver.geometry.feed_axis));
  // Starting at minus infinity means that a stream without usable moves cannot trigger the finding
  // below.
  double reached = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < advance_index; ++i) {
    if (is_motion(tokens[i]) && tokens[i].params.size() > f) reached = std::max(reached, tokens[i].params[f]);
  }
  const StreamToken& advance = tokens[advance_index];
  // Equality is reported too: an advance to 5000 after the job reached 5000 leaves no film past
  // the strip.
  if (advance.params.size() > f && reached >= advance.params[f]) {
    findings.push_back({fmt::format("the advance moves the feed axis to {} and the job already reached {} — the "
                                    "film would not clear the cutting strip",
                                    shortest_decimal(advance.params[f]), shortest_decimal(reached))});
  }
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::string>& v1_allowlist() {
  static const std::vector<std::string> list{"IN", "PA", "PU", "PD", "SP", "AA", "AR"};
  return list;
}

EndOfJobSequence expected_end_of_job(const PlotJob& job, const Driver& driver) {
  EndOfJobSequence out;
  auto& e = out.mnemonics;
  // The closing lift is expected even when the job stops at its end, which skips the driver's
  // steps but not its terminate commands.
  e.push_back("PU");
  const bool tools = tool_selection_in_use(job, driver);
  if (!job.settings.stop_at_end) {
    for (const EndStep& step : driver.end_of_job.steps) {
      switch (step.step) {
        case EndStepKind::lift_tool:
        case EndStepKind::machine_owned:
          break;
        case EndStepKind::home_carriage:
        case EndStepKind::return_origin:
        case EndStepKind::park_at_job_end:
          e.push_back("PU");
          break;
        case EndStepKind::advance_media:
          e.push_back("PU");
          // A later advance overwrites an earlier one. Steps home_carriage and advance_media give
          // PU, PU, PU with the advance at index 2.
          out.advance = e.size() - 1;
          break;
        case EndStepKind::park_tool:
          if (tools && driver.commands.select_tool) e.push_back(parse_mnemonic(*driver.commands.select_tool));
          break;
        case EndStepKind::set_origin:
          e.push_back(parse_mnemonic(step.command));
          break;
        case EndStepKind::separator:
          if (job.settings.cross_cut) e.push_back(parse_mnemonic(step.command));
          break;
      }
    }
  }
  const bool dmpl = driver.language.dialect == Dialect::dmpl;
  for (const std::string& entry : driver.commands.terminate) {
    for (const std::string& statement : split_statements(entry, driver.language.terminator)) {
      std::optional<std::string> mnemonic =
          dmpl ? dmpl_statement_mnemonic(statement) : std::optional(parse_mnemonic(statement));
      if (!mnemonic) continue;
      // Without tool selection an SP in the terminate text is not expected in the stream, whatever
      // its letter case.
      if (!tools && ascii_uppercase(*mnemonic) == "SP") continue;
      e.push_back(std::move(*mnemonic));
    }
  }
  return out;
}

void check_stream_rules(const PlotJob& job, const Driver& driver, const ReadBack& read_back,
                        std::vector<Finding>& findings) {
  reader_facts(read_back, findings);
  allowlist(driver, read_back, findings);
  data_breaks(job, driver, read_back, findings);
  coordinates(driver, read_back, findings);
  last_motion(read_back, findings);
  end_of_job_tail(job, driver, read_back, findings);
}

}  // namespace zeft::plotter
