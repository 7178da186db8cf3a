/*
 * Turns driver text into a checked driver plus a list of warnings, or into one error. The text is
 * first read into a structure, then put through a fixed sequence of rules that stops at the first
 * failure. Each rule helper returns an empty optional when its part passes and a message when it
 * does not; the validator wraps that message with the driver's subject. The sequence matters,
 * because later rules rely on earlier ones, such as a non-empty terminator before templates are
 * split into statements. Doubts that do not justify a refusal are collected as warnings, which
 * reach the caller only if nothing is refused.
 */
#include "driver/parse_driver.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "driver/command_text.hpp"
#include "driver/driver_reader.hpp"
#include "driver/record_reading.hpp"

namespace zeft::plotter {

namespace {

// Both bounds are inclusive. Within the range the number still matters: check_arcs refuses
// `arc_relative` in a schema 1 file.
constexpr std::uint32_t kSchemaMin = 1;
constexpr std::uint32_t kSchemaMax = 2;

// Closed list for HP-GL templates, enforced in check_templates. The `!PG` token is absent, so it
// cannot enter through a template; the `set_origin` step has its own test. The local static is
// built on the first call and shared afterwards.
const std::vector<std::string>& hpgl_template_mnemonics() {
  static const std::vector<std::string> list = {"IN", "PA", "PU", "PD", "SP", "AA", "AR"};
  return list;
}
// Whole statements, not mnemonics: check_dmpl_rules looks up the complete uppercased text, which
// is why `EC1` and `ECN` are separate entries. The pen moves are missing because they are compared
// with fixed templates instead.
const std::vector<std::string>& dmpl_tokens() {
  static const std::vector<std::string> list = {"H", "A", "L0", "EC1", "ECN", "U", "P0", "E", "@"};
  return list;
}
// Names are stored without braces, because check_command_templates cuts the braces off before the
// lookup.
const std::vector<std::string>& template_placeholders() {
  static const std::vector<std::string> list = {"x", "y", "tool", "dx", "dy", "sweep", "chord"};
  return list;
}
// Feeds only the refusal text in check_end_of_job. The test itself is the literal in
// is_origin_token, so a change to one has to be made in the other.
const std::vector<std::string>& set_origin_commands() {
  static const std::vector<std::string> list = {"!PG"};
  return list;
}

// ["IN", "PA", ...]
std::string bracketed(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + list[i] + "\"";
  }
  return out + "]";
}

// The separator goes between entries only, so a single entry comes back bare and an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& list, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += sep;
    out += list[i];
  }
  return out;
}

// An empty view passes, since all_of is true over an empty range. is_origin_token therefore
// accepts `!PG` with no number after it.
bool is_digit_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Trimmed command whose normalised mnemonic is exactly "!PG", followed only by
// digits.
bool is_origin_token(std::string_view command) {
  std::string_view t = trim_whitespace(command);
  if (normalise_mnemonic(t) != "!PG") return false;
  // The length is tested first because substr throws when the start lies past the end. For `!PG12`
  // the remainder is `12` and passes; for `!PG;PU` it is `;PU` and fails.
  return t.size() >= 3 && is_digit_text(t.substr(3));
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

}  // namespace

// validate_driver takes the subject before it checks the id, so the refusal for a blank id still
// needs something to call the driver.
std::string driver_subject(const Driver& driver) {
  return is_blank(driver.id) ? std::string("<unnamed driver>") : driver.id;
}

// Scans one template from left to right and returns the first brace problem, or nothing.
// `PU{x},{y}` passes, `PU{x` is unclosed and `PUx}` has a stray brace. Text outside braces is not
// judged here; the dialect rules do that.
std::optional<std::string> check_command_templates(std::string_view name, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '{') {
      std::size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) {
        return fmt::format("`{}` has an unclosed placeholder: \"{}\"", name, text);
      }
      // The length leaves out both braces: in `{dx}` the opening is at 0 and the close at 3, so
      // this takes two characters from position 1. A nested `{{x}}` yields `{x`, which is not a
      // listed name.
      std::string_view placeholder = text.substr(i + 1, close - i - 1);
      if (!contains_word(placeholder, template_placeholders())) {
        return fmt::format(
            "`{}` uses the placeholder {{{}}}; the closed set is {}. A command with a checksum, a "
            "length prefix or a two-axis argument is not expressible in this format and should "
            "not be",
            name, placeholder, bracketed(template_placeholders()));
      }
      // Jumping past the closing brace means that a `}` met by the main loop never belongs to a
      // placeholder, so the stray test below needs no depth counter.
      i = close + 1;
      continue;
    }
    if (c == '}') return fmt::format("`{}` has a stray `}}`: \"{}\"", name, text);
    ++i;
  }
  return std::nullopt;
}

// Returns the reason a statement resembles G-code, or nothing. There are two independent signs: a
// lone `G` or `M` with a digit right behind it, and two or more parameters that all look like
// `X10`. The caller passes the mnemonic it has already parsed from the same statement.
std::optional<std::string> looks_like_gcode(std::string_view statement, std::string_view mnemonic) {
  std::string_view t = trim_whitespace(statement);
  if ((mnemonic == "G" || mnemonic == "M") && t.size() >= 2 && t[1] >= '0' && t[1] <= '9') {
    return std::string("a `G` or `M` mnemonic followed immediately by a number");
  }
  // The second sign concerns parameters only, so an optional `!` and the leading letters are
  // removed first. `PU X10 Y20` leaves `X10 Y20`, which goes on to be split into words.
  std::string_view rest = t;
  if (!rest.empty() && rest.front() == '!') rest.remove_prefix(1);
  std::size_t n = 0;
  while (n < rest.size() && ((rest[n] >= 'a' && rest[n] <= 'z') || (rest[n] >= 'A' && rest[n] <= 'Z'))) {
    ++n;
  }
  rest = trim_whitespace(rest.substr(n));
  // A comma anywhere in the parameters is taken as the plotter style and ends the test, so
  // `PU10,20` is never split into words.
  if (rest.empty() || rest.find(',') != std::string_view::npos) return std::nullopt;
  // Words separated by Unicode white space.
  std::vector<std::string> words;
  std::string current;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t len = 1;
    auto c0 = static_cast<unsigned char>(rest[i]);
    // Length of the UTF-8 character, read from its lead byte: 0xE2 masked with 0xF0 is 0xE0,
    // giving 3. A byte that fits no pattern counts as 1, so the loop always advances. Whole
    // characters are needed because trim_whitespace must see a multi-byte space in one piece.
    len = c0 < 0x80 ? 1 : (c0 & 0xE0) == 0xC0 ? 2 : (c0 & 0xF0) == 0xE0 ? 3 : (c0 & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text takes just the bytes that remain.
    len = std::min(len, rest.size() - i);
    std::string_view piece = rest.substr(i, len);
    // A piece that trims to nothing is white space and closes the current word. The emptiness test
    // keeps a run of spaces from producing empty words, and the loop below relies on that when it
    // reads the first character of each.
    if (trim_whitespace(piece).empty()) {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // built in it.
      current.clear();
    } else {
      current += piece;
    }
    i += len;
  }
  if (!current.empty()) words.push_back(std::move(current));
  // One addressed-looking parameter is not enough evidence; the pattern has to repeat.
  if (words.size() < 2) return std::nullopt;
  for (const auto& w : words) {
    char first = w[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    // The letter must be followed directly by a digit, a minus or a point, so `X10`, `y-5` and
    // `F.5` count while `X` alone does not.
    bool addressed = (first == 'X' || first == 'Y' || first == 'Z' || first == 'F' ||
                      first == 'E' || first == 'S') &&
                     w.size() >= 2 && ((w[1] >= '0' && w[1] <= '9') || w[1] == '-' || w[1] == '.');
    // One ordinary word clears the whole statement, since the sign requires all of them to be
    // addressed.
    if (!addressed) return std::nullopt;
  }
  return std::string("parameters written as addressed words rather than comma-separated numbers");
}

// Holds a DM/PL driver to one fixed shape. It carries the token check for this dialect, because
// check_templates stops after the placeholders when the dialect is not HP-GL. The terminator must
// already be known to be non-empty, as the entries are split on it.
std::optional<std::string> check_dmpl_rules(const Driver& d) {
  const Commands& c = d.commands;
  std::string_view up = trim_whitespace(c.move_up);
  std::string_view down = trim_whitespace(c.move_down);
  // Compared literally apart from outer white space, so a changed case, an added terminator or
  // swapped axes is refused.
  if (up != "U{x},{y}" || down != "D{x},{y}") {
    return fmt::format(
        "a DM/PL driver moves with `{}` and `{}` and nothing else (this one says \"{}\" and "
        "\"{}\")",
        "U{x},{y}", "D{x},{y}", c.move_up, c.move_down);
  }
  if (c.select_tool) return std::string("a DM/PL driver selects no tool — the panel owns it, as R1 says");
  if (c.arc_relative || c.arc_chord_deg || d.capabilities.arcs) {
    return std::string("a DM/PL driver sends no arcs; `capabilities.arcs` must be false");
  }
  if (d.capabilities.tools != 1) return std::string("a DM/PL driver has one tool");
  if (d.separator) return std::string("`[separator]` is an HP-GL panel setting; a DM/PL driver declares none");
  for (const EndStep& step : d.end_of_job.steps) {
    if (step.step == EndStepKind::park_tool || step.step == EndStepKind::set_origin ||
        step.step == EndStepKind::separator) {
      return fmt::format("`{}` sends an HP-GL token, and a DM/PL stream carries none",
                         end_step_text(step));
    }
  }
  std::string step_token;
  for (const auto* list : {&c.initialise, &c.terminate}) {
    // Both lists share one loop, and the address tells which is being read. `initialise` comes
    // first, so its step size is already recorded when `terminate` is scanned.
    bool in_initialise = list == &c.initialise;
    const char* list_name = in_initialise ? "initialise" : "terminate";
    for (const std::string& entry : *list) {
      for (const std::string& statement : split_statements(entry, d.language.terminator)) {
        // Uppercased for the lookup only, so `ec1` is accepted as `EC1` while a refusal quotes the
        // statement as the file wrote it.
        std::string token = ascii_uppercase(trim_whitespace(statement));
        if (!contains_word(token, dmpl_tokens())) {
          return fmt::format(
              "`{}` says \"{}\", which is not one of {}. Widening that list is a code change — it "
              "is what stops a driver file setting speed or force on a machine whose panel owns "
              "them",
              list_name, statement, bracketed(dmpl_tokens()));
        }
        // Refuses a step size in `terminate` and also a second one in `initialise`, even a repeat
        // of the same token, so exactly one value is left to compare with the geometry.
        if (token == "EC1" || token == "ECN") {
          if (!in_initialise || !step_token.empty()) {
            return std::string("the step size (`EC1` or `ECN`) is set once, in `initialise`");
          }
          step_token = token;
        }
      }
    }
  }
  if (step_token.empty()) {
    return std::string(
        "a DM/PL driver sets its step size in `initialise` (`EC1` or `ECN`); the machine's own "
        "default is not something this file can know");
  }
  std::uint32_t steps = step_token == "EC1" ? 1000 : 1016;
  if (d.geometry.plu_per_inch != steps) {
    // The cast comes before the division so that the fraction survives. With `EC1` and a declared
    // 1016, 1016 / 1000 - 1 is 0.016 and the message reports 1.6 %. The absolute value makes the
    // figure a size of error, not a direction.
    double off = 100.0 * std::fabs(static_cast<double>(d.geometry.plu_per_inch) / steps - 1.0);
    return fmt::format(
        "`{}` is {} steps to the inch and `geometry.plu_per_inch` says {} — every job would come "
        "out {:.1f} % the wrong size",
        step_token, steps, d.geometry.plu_per_inch, off);
  }
  return std::nullopt;
}

namespace {

// Requires at least one transport and returns the first entry that breaks a rule. Duplex is
// refused for `usb_print` and `file`; the raw TCP and serial cases put no condition on it.
std::optional<std::string> check_transports(const Driver& d) {
  if (d.transport.empty()) return std::string("no `[[transport]]` — there is no way to reach this machine");
  auto duplex_message = [](TransportKind kind) {
    return fmt::format(
        "a `{}` transport claims duplex — it is one-way, and a probe that cannot happen must not "
        "be offered",
        display_name(kind));
  };
  for (const Transport& t : d.transport) {
    switch (t.kind) {
      case TransportKind::tcp_raw:
        break;
      case TransportKind::usb_print:
        if (t.duplex) return duplex_message(t.kind);
        break;
      case TransportKind::serial:
        if (t.baud.empty()) return std::string("a `serial` transport declares no baud rate");
        break;
      case TransportKind::file:
        if (!t.extension) return std::string("a `file` transport declares no extension");
        if (t.duplex) return duplex_message(t.kind);
        break;
    }
  }
  return std::nullopt;
}

// Cross-checks the arc template against the schema, the capability flag and the chord setting. A
// driver without `arc_relative` leaves at once.
std::optional<std::string> check_arcs(const Driver& d) {
  const Commands& c = d.commands;
  if (!c.arc_relative) return std::nullopt;
  const std::string& arc = *c.arc_relative;
  if (d.schema == 1) {
    return std::string(
        "`commands.arc_relative` needs `schema = 2`; a file claiming schema 1 while using a "
        "schema 2 command has not been read by anybody");
  }
  if (!d.capabilities.arcs) {
    return std::string(
        "`commands.arc_relative` is set while `capabilities.arcs = false` — the file says both "
        "that this machine takes arcs and that it does not");
  }
  // Searched with the braces on, so `{dx}` cannot be satisfied by `{x}` or by bare letters in the
  // template.
  for (const char* p : {"dx", "dy", "sweep"}) {
    if (arc.find(std::string("{") + p + "}") == std::string::npos) {
      return fmt::format(
          "`commands.arc_relative` names no {{{}}} — an arc needs a centre and a sweep, and a "
          "template missing one would send a statement the machine reads as a different curve",
          p);
    }
  }
  bool has_chord = arc.find("{chord}") != std::string::npos;
  // Refuses when exactly one of the two is present: a `{chord}` with no angle to fill it, or an
  // angle that no template uses.
  if (has_chord != c.arc_chord_deg.has_value()) {
    return std::string(
        "`commands.arc_relative` and `commands.arc_chord_deg` disagree about the chord angle — "
        "declare both or neither");
  }
  // The range is written positively and then negated, so a NaN, which fails every comparison, is
  // refused as well. Zero is refused and 45 is accepted.
  if (c.arc_chord_deg && !(*c.arc_chord_deg > 0 && *c.arc_chord_deg <= 45)) {
    return fmt::format(
        "`commands.arc_chord_deg` is {} — a chord angle is degrees per interpolation step and "
        "outside (0, 45] it is not one",
        short_number(*c.arc_chord_deg));
  }
  return std::nullopt;
}

// Checks placeholders in every template, then, for HP-GL, each statement in it. The split uses the
// driver's own terminator, so one template may hold several statements and each must pass by
// itself.
std::optional<std::string> check_templates(const Driver& d) {
  for (const auto& [name, text] : command_templates(d.commands)) {
    if (auto e = check_command_templates(name, text)) return e;
    if (d.language.dialect != Dialect::hpgl) continue;
    for (const std::string& statement : split_statements(text, d.language.terminator)) {
      std::string mnemonic = parse_mnemonic(statement);
      if (mnemonic.empty()) {
        return fmt::format("`{}` contains a statement with no mnemonic: \"{}\"", name, statement);
      }
      // Runs before the mnemonic list so that `G1` gets the specific explanation; the list would
      // refuse it too, but only as an unknown mnemonic.
      if (auto reason = looks_like_gcode(statement, mnemonic)) {
        return fmt::format(
            "`{}` looks like G-code: \"{}\" — {}. G-code is not a valid output of this module, "
            "ever",
            name, statement, *reason);
      }
      if (!contains_word(mnemonic, hpgl_template_mnemonics())) {
        return fmt::format(
            "`{}` uses the mnemonic `{}` (in \"{}\"), which is not one of {}. Widening that list "
            "is a code change and a schema bump — it is what stops a driver file setting force, "
            "speed or scale on a machine whose panel is supposed to own them",
            name, mnemonic, statement, bracketed(hpgl_template_mnemonics()));
      }
    }
  }
  return std::nullopt;
}

// Checks the steps one by one and then as a sequence, since some are valid alone but not in their
// position or together. The caller has already established that the terminator and the templates
// are sound.
std::optional<std::string> check_end_of_job(const Driver& d) {
  const auto& steps = d.end_of_job.steps;
  auto is = [](const EndStep& s, EndStepKind k) { return s.step == k; };
  // Lift first.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Only the first `lift_tool` is located, and it must be at index 0: advance then lift is
    // refused at index 1. A list with no lift at all passes this loop.
    if (is(steps[i], EndStepKind::lift_tool)) {
      if (i != 0) {
        return std::string(
            "`[end_of_job].steps` puts something before `lift_tool`. Advancing film or moving the "
            "head with the blade still down cuts a line down the roll");
      }
      break;
    }
  }
  // Each step.
  for (const EndStep& s : steps) {
    switch (s.step) {
      case EndStepKind::advance_media:
        // The distance is read only when the advance is given in inches; other kinds skip the
        // test. Zero is allowed.
        if (s.inches.kind == Advance::Kind::inches && s.inches.inches < 0) {
          return std::string("`advance_media` distance is negative");
        }
        break;
      case EndStepKind::park_tool:
        if (!d.commands.select_tool) {
          return std::string("`park_tool` needs a `select_tool` template and there is none");
        }
        break;
      case EndStepKind::set_origin:
        if (!is_origin_token(s.command)) {
          return fmt::format(
              "`set_origin` names \"{}\", which is not one of {}{}followed by digits. It is the "
              "one end-of-job step that sends a literal token,{}so it is held to its own list — "
              "otherwise it is a door past R1",
              s.command, bracketed(set_origin_commands()), spaces(22), spaces(22));
        }
        break;
      case EndStepKind::separator: {
        // Built before the tests because two exits share it: no `[separator]` table at all, and a
        // token outside its selectable list.
        auto not_selectable = fmt::format(
            "`separator` step names `{}`, which is not in `[separator].selectable` for this "
            "machine",
            s.command);
        if (!d.separator) return not_selectable;
        if (!d.separator->has_panel_setting) {
          std::string note = is_blank(d.separator->note) ? std::string("no evidence recorded")
                                                         : d.separator->note;
          return fmt::format(
              "`separator` step names `{}`, and this machine's panel has no HP-GL SEPARATOR "
              "setting to arm it on ({})",
              s.command, note);
        }
        if (!contains_word(s.command, d.separator->selectable)) return not_selectable;
        break;
      }
      default:
        break;
    }
  }
  // Finding just the first one is enough. If there are two, the first is not the last step, and
  // the position rule below refuses the list.
  auto first_origin = std::find_if(steps.begin(), steps.end(),
                                   [&](const EndStep& s) { return is(s, EndStepKind::set_origin); });
  // Origin token against the panel.
  if (d.separator && d.separator->has_panel_setting && first_origin != steps.end()) {
    // A clash is possible only when the panel can be armed, hence the guard above. Selectable
    // entries are uppercased for the comparison, so their case in the file does not hide a match.
    std::string letters = parse_mnemonic(first_origin->command);
    for (const std::string& entry : d.separator->selectable) {
      if (ascii_uppercase(entry) == letters) {
        return fmt::format(
            "`set_origin` sends `{}`, and `{}` is a SEPARATOR token this machine's{}panel can be "
            "armed on — it could cut the roll there. Allowed only where the{}panel has no "
            "SEPARATOR setting",
            first_origin->command, letters, spaces(18), spaces(18));
      }
    }
  }
  // Origin last, straight after an advance.
  if (first_origin != steps.end()) {
    auto index = static_cast<std::size_t>(first_origin - steps.begin());
    // The zero test must stand before the look at the previous step, because `index - 1` on an
    // unsigned zero would wrap to a huge position. Advance then origin, as the final two steps,
    // passes; an origin standing alone does not.
    if (index + 1 != steps.size() || index == 0 ||
        !is(steps[index - 1], EndStepKind::advance_media)) {
      return fmt::format(
          "`set_origin` must be the last step and come straight after `advance_media` —{}anywhere "
          "else it makes a point on the job, not the torn edge, the next origin",
          spaces(18));
    }
  }
  auto has = [&](EndStepKind k) {
    return std::any_of(steps.begin(), steps.end(), [&](const EndStep& s) { return is(s, k); });
  };
  if (has(EndStepKind::return_origin) && has(EndStepKind::advance_media)) {
    return std::string(
        "`[end_of_job].steps` arms both `return_origin` and `advance_media`. They are opposite "
        "motions on the feed axis: whichever runs second undoes the other");
  }
  if (has(EndStepKind::return_origin) && has(EndStepKind::park_at_job_end)) {
    return std::string(
        "`[end_of_job].steps` arms both `return_origin` and `park_at_job_end`. They are opposite "
        "motions on the feed axis: whichever runs second undoes the other");
  }
  // An empty list is accepted here, as is one holding nothing but `machine_owned`.
  if (d.end_of_job.owner == EndOfJobOwner::machine) {
    for (const EndStep& s : steps) {
      if (!is(s, EndStepKind::machine_owned)) {
        return std::string(
            "`[end_of_job].owner = \"machine\"` and yet steps are declared for us to emit");
      }
    }
  }
  return std::nullopt;
}

// Two limits apply to each entry: the path must be one the format knows, and an unsettled level
// may stand only on a critical path. A settled level is accepted on any known path.
std::optional<std::string> check_confidence(const Driver& d) {
  for (const auto& [path, level] : d.confidence) {
    if (!contains_word(path, confidence_paths())) {
      return fmt::format(
          "`[confidence]` names \"{}\", which is not a field path this format knows. Write the "
          "full dotted path as a quoted key, e.g. \"geometry.feed_axis\"",
          path);
    }
    if (is_unsettled(level) && !contains_word(path, critical_confidence_paths())) {
      return fmt::format(
          "\"{}\" is marked `{}`, and only the six paths a wrong value destroys material through "
          "may be: {}",
          path, display_name(level), bracketed(critical_confidence_paths()));
    }
  }
  return std::nullopt;
}

}  // namespace

// Runs the rules in order and returns the first refusal, or the warnings gathered on the way. Keep
// the order when adding a rule: basic values come first, and the rules that split or interpret
// templates follow the checks on what they use.
std::expected<std::vector<PlotWarning>, PlotError> validate_driver(const Driver& d) {
  const std::string subject = driver_subject(d);
  auto refuse = [&](std::string message) {
    return std::unexpected(
        plot_error_with_subject(PlotErrorKind::DRIVER_INVALID, std::move(message), subject));
  };
  std::vector<PlotWarning> warnings;

  // Tested before anything else, so a file in an unknown format is not judged by rules that may
  // not fit it.
  if (d.schema < kSchemaMin || d.schema > kSchemaMax) {
    return refuse(fmt::format(
        "schema {} — this build reads {} to {}, and guessing at a newer format is how a field "
        "that means something else reaches a blade",
        d.schema, kSchemaMin, kSchemaMax));
  }
  const std::pair<const char*, const std::string*> names[] = {
      {"id", &d.id}, {"label", &d.label}, {"vendor", &d.vendor}, {"model", &d.model}};
  for (const auto& [name, value] : names) {
    if (is_blank(*value)) return refuse(fmt::format("`{}` is empty", name));
  }
  // Only presence is required; the text is not parsed as a date.
  if (d.status == DriverStatus::verified && is_blank(d.verified_on)) {
    return refuse(
        "status is `verified` with no `verified_on`. A driver is verified because a bench session "
        "made it so, and the date is the evidence");
  }
  if (d.provenance.documents.empty()) return refuse("`[provenance]` names no document");
  for (const Document& doc : d.provenance.documents) {
    if (is_blank(doc.title) || is_blank(doc.retrieved)) {
      return refuse(fmt::format(
          "a `[provenance]` document is missing its title or its `retrieved` date ({})", doc.title));
    }
  }
  if (d.geometry.plu_per_inch == 0) return refuse("`geometry.plu_per_inch` is zero");
  // Written as a negated greater-than so that zero, negative values and NaN all fail.
  if (!(d.limits.max_across_in > 0) || !(d.limits.max_feed_in > 0)) {
    return refuse("`[limits]` max_across_in and max_feed_in must both be positive");
  }
  // The guaranteed width is optional and may equal the maximum; only a larger one contradicts it.
  // The feed check below works the same way.
  if (d.limits.guaranteed_across_in && *d.limits.guaranteed_across_in > d.limits.max_across_in) {
    return refuse(fmt::format("guaranteed_across_in {} is wider than max_across_in {}",
                              short_number(*d.limits.guaranteed_across_in),
                              short_number(d.limits.max_across_in)));
  }
  if (d.limits.guaranteed_feed_in && *d.limits.guaranteed_feed_in > d.limits.max_feed_in) {
    return refuse(fmt::format("guaranteed_feed_in {} is longer than max_feed_in {}",
                              short_number(*d.limits.guaranteed_feed_in),
                              short_number(d.limits.max_feed_in)));
  }
  if (d.capabilities.tools == 0) return refuse("`capabilities.tools` is zero — a cutter has at least one");
  if (auto e = check_transports(d)) return refuse(*e);
  // Has to stay ahead of check_dmpl_rules and check_templates, which both pass the terminator to
  // split_statements.
  if (d.language.terminator.empty()) return refuse("`language.terminator` is empty");
  if (auto e = check_arcs(d)) return refuse(*e);
  if (d.language.emulation) {
    // Every value other than `summa_hpgl` is treated as DM/PL, so a new emulation for another
    // dialect needs its own case here.
    bool hpgl_switch = *d.language.emulation == Emulation::summa_hpgl;
    Dialect wanted = hpgl_switch ? Dialect::hpgl : Dialect::dmpl;
    if (d.language.dialect != wanted) {
      const char* name = hpgl_switch ? "HP-GL" : "DM/PL";
      return refuse(fmt::format(
          "`language.emulation` switches the machine to {}, and this driver's dialect is not {}",
          name, name));
    }
  }
  if (d.language.dialect == Dialect::dmpl) {
    if (auto e = check_dmpl_rules(d)) return refuse(*e);
  }
  if (auto e = check_templates(d)) return refuse(*e);
  // A single-tool driver may leave the template out. Zero tools was refused earlier, so this
  // concerns two or more.
  if (!d.commands.select_tool && d.capabilities.tools >= 2) {
    return refuse("the driver claims more than one tool and declares no `select_tool` template");
  }
  if (auto e = check_end_of_job(d)) return refuse(*e);

  if (d.separator && d.separator->has_panel_setting) {
    std::vector<std::string> mnemonics = template_mnemonics(d);
    std::vector<std::string> colliding;
    // Keeps the separator tokens that the driver's own templates also send. This is a warning
    // rather than a refusal, and its text tells the operator what the panel must read.
    for (const std::string& entry : d.separator->selectable) {
      if (contains_word(entry, mnemonics)) colliding.push_back(entry);
    }
    // Sorting has to come first, because unique removes only neighbouring duplicates. Matches
    // `SP`, `PU`, `SP` become `PU`, `SP`, and the message reads `PU and SP`.
    std::sort(colliding.begin(), colliding.end());
    colliding.erase(std::unique(colliding.begin(), colliding.end()), colliding.end());
    if (!colliding.empty()) {
      push_plot_warning(
          warnings,
          PlotWarning{PlotWarningCode::SEPARATOR_COLLISION,
                      fmt::format("This machine's HP-GL SEPARATOR can be armed on {}, and every "
                                  "job sends {} in its opening statements. Armed on one of "
                                  "those, the machine cross-cuts the roll at the START of the "
                                  "job. It must read \"{}\".",
                                  join(colliding, ", "), join(colliding, " and "),
                                  d.separator->must_be),
                      d.id});
    }
  }
  if (auto e = check_confidence(d)) return refuse(*e);
  // Bypasses the shared refusal helper to return its own error kind, which lets a caller tell this
  // case from an invalid file. Being this late, it is reported only for a driver that passed the
  // rules above.
  if (d.geometry.origin.corner == OriginCorner::upper_left ||
      d.geometry.origin.corner == OriginCorner::upper_right) {
    return std::unexpected(plot_error_with_subject(
        PlotErrorKind::UNSUPPORTED_ORIGIN,
        "`geometry.origin.corner` is an upper corner. On a roll of indefinite length there is no "
        "upper datum along the feed axis, no target machine documents one, and the arithmetic "
        "has never been exercised — so this is refused here rather than producing a job that "
        "looks right and lands somewhere else",
        subject));
  }
  if (d.geometry.origin.across_positive == AcrossPositive::toward_operator) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::UNTESTED_ACROSS_DIRECTION,
                    "`across_positive = \"toward-operator\"` composes a second flip with "
                    "`flip_across`. No target machine documents it and no bench session has run "
                    "it, so treat any job from this driver as unproven until a calibration square "
                    "says otherwise.",
                    d.id});
  }
  return warnings;
}

// Reads, then validates, and hands on the error of whichever stage fails. The driver is moved into
// the result only after validation has finished reading it.
std::expected<ParsedDriver, PlotError> parse_driver(std::string_view text) {
  auto driver = read_driver_text(text);
  if (!driver) return std::unexpected(std::move(driver.error()));
  auto warnings = validate_driver(*driver);
  if (!warnings) return std::unexpected(std::move(warnings.error()));
  return ParsedDriver{std::move(*driver), std::move(*warnings)};
}

}  // namespace zeft::plotter
