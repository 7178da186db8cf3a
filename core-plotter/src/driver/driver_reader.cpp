/*
 * Turns the text of a driver file into a Driver in two stages: the TOML parser builds a tree of
 * values, then readers walk that tree from the root table down. A record reader gives read_record
 * a static list of fields, each tying a key to a member, a required flag and the reader of its
 * value, so nesting is one reader naming another. Enums go through word tables, while end steps
 * and the confidence map are read by hand. Failures travel upward as std::expected errors until
 * read_driver_text turns them into one refusal. Field and word order counts, because refusals list
 * names in that order.
 */
#include "driver/driver_reader.hpp"

#include <utility>

namespace zeft::plotter {

namespace {

// The spellings an enum accepts. A string_view does not own its text, so entries must point at
// text that outlives the table, as the literals here do. Matching is exact: "Verified" is refused
// where "verified" reads.
template <class E>
using Words = std::vector<std::pair<std::string_view, E>>;

// The static is built on the first call and lives until the program ends, which word_reader needs
// because it keeps a reference to this table.
const Words<DriverStatus>& status_words() {
  static const Words<DriverStatus> w = {{"verified", DriverStatus::verified},
                                        {"calibrated", DriverStatus::calibrated},
                                        {"untested", DriverStatus::untested},
                                        {"standard", DriverStatus::standard},
                                        {"experimental", DriverStatus::experimental}};
  return w;
}

// Used by both read_confidence and confidence_from_word, so a level in a map entry and a bare word
// accept the same spellings and fail with the same list.
const Words<ConfidenceLevel>& confidence_words() {
  static const Words<ConfidenceLevel> w = {{"vendor", ConfidenceLevel::vendor},
                                           {"measured", ConfidenceLevel::measured},
                                           {"inferred", ConfidenceLevel::inferred},
                                           {"unknown", ConfidenceLevel::unknown}};
  return w;
}

// Refusals quote this table in order: "Serial" gives an unknown variant error followed by these
// four words. Adding or moving a word changes that text as well.
const Words<TransportKind>& transport_words() {
  static const Words<TransportKind> w = {{"tcp_raw", TransportKind::tcp_raw},
                                         {"usb_print", TransportKind::usb_print},
                                         {"serial", TransportKind::serial},
                                         {"file", TransportKind::file}};
  return w;
}

// Binds a word table to a reader of the shape a field entry takes.
template <class E>
auto word_reader(const Words<E>& words) {
  // The table is captured by reference and the reader ends up in a static field list, so a table
  // with static storage must be passed. A local one would leave the reader with a dangling
  // reference.
  return [&words](const toml::Value& v) { return read_word<E>(v, words); };
}

// The table is a static local of the lambda, so nothing is captured and there is no lifetime to
// watch, unlike with word_reader.
auto read_feed_axis = [](const toml::Value& v) {
  static const Words<FeedAxis> w = {{"x", FeedAxis::x}, {"y", FeedAxis::y}};
  return read_word<FeedAxis>(v, w);
};
auto read_corner = [](const toml::Value& v) {
  static const Words<OriginCorner> w = {{"lower-left", OriginCorner::lower_left},
                                        {"lower-right", OriginCorner::lower_right},
                                        {"centre", OriginCorner::centre},
                                        {"upper-left", OriginCorner::upper_left},
                                        {"upper-right", OriginCorner::upper_right}};
  return read_word<OriginCorner>(v, w);
};
auto read_across_positive = [](const toml::Value& v) {
  static const Words<AcrossPositive> w = {{"away", AcrossPositive::away},
                                          {"toward-operator", AcrossPositive::toward_operator}};
  return read_word<AcrossPositive>(v, w);
};
// With two words the refusal joins them with "or" instead of listing "one of": "HPGL" gives
// expected hpgl or dmpl.
auto read_dialect = [](const toml::Value& v) {
  static const Words<Dialect> w = {{"hpgl", Dialect::hpgl}, {"dmpl", Dialect::dmpl}};
  return read_word<Dialect>(v, w);
};
auto read_emulation = [](const toml::Value& v) {
  static const Words<Emulation> w = {{"summa-hpgl", Emulation::summa_hpgl},
                                     {"summa-dmpl", Emulation::summa_dmpl}};
  return read_word<Emulation>(v, w);
};
auto read_eoj_owner = [](const toml::Value& v) {
  static const Words<EndOfJobOwner> w = {{"host", EndOfJobOwner::host},
                                         {"machine", EndOfJobOwner::machine}};
  return read_word<EndOfJobOwner>(v, w);
};
// A one-word enum: "host", which the owner of end_of_job accepts, is refused here with expected
// machine.
auto read_condition_owner = [](const toml::Value& v) {
  static const Words<ConditionOwner> w = {{"machine", ConditionOwner::machine}};
  return read_word<ConditionOwner>(v, w);
};

// Makes a list reader out of a reader for one element. T has to be written at the call because it
// cannot be deduced from the argument; F is deduced.
template <class T, class F>
auto list_of(F element) {
  // The element reader is captured by copy, so the returned reader stays valid inside a static
  // field list after this call has ended.
  return [element](const toml::Value& v) { return read_list<T>(v, element); };
}

}  // namespace

ReadResult<Document> read_document(const toml::Value& value) {
  // Built once and reused by later calls, so nothing in the list may depend on the value being
  // read.
  static const std::vector<Field<Document>> fields = {
      field("title", true, &Document::title, read_text),
      field("id", false, &Document::id, read_text),
      field("url", false, &Document::url, read_text),
      field("retrieved", true, &Document::retrieved, read_text),
      field("note", false, &Document::note, read_text),
  };
  // The empty record passed in supplies what an absent optional key leaves behind. A required key
  // has no such fallback and ends in a missing field error.
  return read_record(value, "Document", fields, Document{});
}

// A record may also be written as an array of its fields in order, so an empty array here is a
// record of length 0 and is refused with "expected struct Provenance with 1 element".
ReadResult<Provenance> read_provenance(const toml::Value& value) {
  static const std::vector<Field<Provenance>> fields = {
      field("documents", true, &Provenance::documents, list_of<Document>(read_document)),
  };
  return read_record(value, "Provenance", fields, Provenance{});
}

ReadResult<Origin> read_origin(const toml::Value& value) {
  static const std::vector<Field<Origin>> fields = {
      field("corner", true, &Origin::corner, read_corner),
      field("across_positive", true, &Origin::across_positive, read_across_positive),
  };
  return read_record(value, "Origin", fields, Origin{});
}

// All four keys are required. A date in place of the table counts as a map with one private key,
// so it is refused as an unknown field and not as a wrong type.
ReadResult<Geometry> read_geometry(const toml::Value& value) {
  static const std::vector<Field<Geometry>> fields = {
      field("plu_per_inch", true, &Geometry::plu_per_inch, read_u32),
      field("feed_axis", true, &Geometry::feed_axis, read_feed_axis),
      field("flip_across", true, &Geometry::flip_across, read_bool),
      field("origin", true, &Geometry::origin, read_origin),
  };
  return read_record(value, "Geometry", fields, Geometry{});
}

// The inch fields go through read_f64, which also takes an integer such as 24, while
// max_coordinate_plu goes through read_i64 and refuses 32767.0. No limit is compared with another
// here.
ReadResult<Limits> read_limits(const toml::Value& value) {
  static const std::vector<Field<Limits>> fields = {
      field("max_across_in", true, &Limits::max_across_in, read_f64),
      field("max_feed_in", true, &Limits::max_feed_in, read_f64),
      field("guaranteed_across_in", false, &Limits::guaranteed_across_in, read_f64),
      field("guaranteed_feed_in", false, &Limits::guaranteed_feed_in, read_f64),
      field("page_length_default_in", false, &Limits::page_length_default_in, read_f64),
      field("max_coordinate_plu", false, &Limits::max_coordinate_plu, read_i64),
  };
  return read_record(value, "Limits", fields, Limits{});
}

// Just the dialect is required. The emulation is read on its own and is not matched against the
// dialect here.
ReadResult<Language> read_language(const toml::Value& value) {
  static const std::vector<Field<Language>> fields = {
      field("dialect", true, &Language::dialect, read_dialect),
      field("terminator", false, &Language::terminator, read_text),
      field("line_break", false, &Language::line_break, read_text),
      field("coordinates", false, &Language::coordinates, read_text),
      field("emulation", false, &Language::emulation, read_emulation),
  };
  return read_record(value, "Language", fields, Language{});
}

// The initialise and terminate keys must be present, but an empty list is accepted for initialise.
// An absent select_tool or arc_relative stays unset, which differs from a command given as empty
// text.
ReadResult<Commands> read_commands(const toml::Value& value) {
  static const std::vector<Field<Commands>> fields = {
      field("initialise", true, &Commands::initialise, read_text_list),
      field("select_tool", false, &Commands::select_tool, read_text),
      field("move_up", true, &Commands::move_up, read_text),
      field("move_down", true, &Commands::move_down, read_text),
      field("arc_relative", false, &Commands::arc_relative, read_text),
      field("arc_chord_deg", false, &Commands::arc_chord_deg, read_f64),
      field("terminate", true, &Commands::terminate, read_text_list),
  };
  return read_record(value, "Commands", fields, Commands{});
}

// The first three keys must be stated, so a driver cannot leave them to a default; queries may be
// left out and is then an empty list.
ReadResult<Capabilities> read_capabilities(const toml::Value& value) {
  static const std::vector<Field<Capabilities>> fields = {
      field("tools", true, &Capabilities::tools, read_u32),
      field("arcs", true, &Capabilities::arcs, read_bool),
      field("cross_cut", true, &Capabilities::cross_cut, read_bool),
      field("queries", false, &Capabilities::queries, read_text_list),
  };
  return read_record(value, "Capabilities", fields, Capabilities{});
}

// The table as a whole is optional in read_driver, but once it is present selectable is required,
// even if must_be is given.
ReadResult<Separator> read_separator(const toml::Value& value) {
  static const std::vector<Field<Separator>> fields = {
      field("has_panel_setting", false, &Separator::has_panel_setting, read_bool),
      field("selectable", true, &Separator::selectable, read_text_list),
      field("must_be", false, &Separator::must_be, read_text),
      field("note", false, &Separator::note, read_text),
  };
  return read_record(value, "Separator", fields, Separator{});
}

// The range stays text: "1-38" is neither split nor checked here.
ReadResult<Condition> read_condition(const toml::Value& value) {
  static const std::vector<Field<Condition>> fields = {
      field("key", true, &Condition::key, read_text),
      field("label", true, &Condition::label, read_text),
      field("owner", true, &Condition::owner, read_condition_owner),
      field("where", true, &Condition::where, read_text),
      field("range", false, &Condition::range, read_text),
      field("source", false, &Condition::source, read_text),
  };
  return read_record(value, "Condition", fields, Condition{});
}

namespace {

ReadResult<Advance> read_advance(const toml::Value& value) {
  // TOML keeps integers and floats as separate kinds, so both need a branch: 2 and 2.0 each become
  // 2.0 inches.
  if (value.kind == toml::Kind::integer) {
    return Advance{Advance::Kind::inches, static_cast<double>(value.integer)};
  }
  if (value.kind == toml::Kind::floating) return Advance{Advance::Kind::inches, value.floating};
  // The marker must match exactly; "$ADVANCE" and a quoted number such as "2" fall through to the
  // error.
  if (value.kind == toml::Kind::string && value.text == "$advance") {
    // The 0 is only a filler. Users of an Advance must look at its kind before taking the number
    // as inches.
    return Advance{Advance::Kind::setting, 0};
  }
  // Carries no key or position, since this reader does not know where it was called from;
  // read_end_step adds both.
  return std::unexpected(plain_error("data did not match any variant of untagged enum Advance"));
}

}  // namespace

// A step table names its kind with `step`; every key but `step` and the kind's
// own field is ignored.
ReadResult<EndStep> read_end_step(const toml::Value& value) {
  static const Words<EndStepKind> words = {
      {"lift_tool", EndStepKind::lift_tool},
      {"home_carriage", EndStepKind::home_carriage},
      {"return_origin", EndStepKind::return_origin},
      {"park_at_job_end", EndStepKind::park_at_job_end},
      {"advance_media", EndStepKind::advance_media},
      {"park_tool", EndStepKind::park_tool},
      {"set_origin", EndStepKind::set_origin},
      {"separator", EndStepKind::separator},
      {"machine_owned", EndStepKind::machine_owned}};
  if (value.kind != toml::Kind::table) {
    return std::unexpected(invalid_type(value, "internally tagged enum EndStep"));
  }
  // Puts the key in front of the path gathered so far, so a path built on the way out reads from
  // the outer key to the inner one, and hands the error the position of the offending value.
  auto nested = [](RecordReadError e, std::string_view key, const toml::Value& v) {
    e.keys.insert(e.keys.begin(), std::string(key));
    return positioned(std::move(e), v);
  };
  // An absent key has no value to point at, so the position is that of the whole step table.
  auto missing = [&](std::string_view key) {
    return positioned(plain_error("missing field `" + std::string(key) + "`"), value);
  };
  // The kind must be known before any other key is looked at, because it decides which field is
  // required. An empty table therefore reports step as missing.
  const toml::Value* tag = value.find("step");
  if (tag == nullptr) return std::unexpected(missing("step"));
  auto kind = read_word<EndStepKind>(*tag, words);
  if (!kind) return std::unexpected(nested(std::move(kind.error()), "step", *tag));
  EndStep step;
  step.step = *kind;
  // Each case fills just the member its kind uses; the others keep the defaults of EndStep.
  switch (step.step) {
    case EndStepKind::advance_media: {
      const toml::Value* v = value.find("inches");
      if (v == nullptr) return std::unexpected(missing("inches"));
      auto a = read_advance(*v);
      if (!a) return std::unexpected(nested(std::move(a.error()), "inches", *v));
      step.inches = *a;
      break;
    }
    // Both kinds carry a literal command, required and stored in the same member, so step.step
    // must be used to tell them apart.
    case EndStepKind::set_origin:
    case EndStepKind::separator: {
      const toml::Value* v = value.find("command");
      if (v == nullptr) return std::unexpected(missing("command"));
      auto t = read_text(*v);
      if (!t) return std::unexpected(nested(std::move(t.error()), "command", *v));
      step.command = std::move(*t);
      break;
    }
    // The note is optional, so its absence leaves the default; a note of the wrong type is still
    // refused.
    case EndStepKind::machine_owned: {
      if (const toml::Value* v = value.find("note")) {
        auto t = read_text(*v);
        if (!t) return std::unexpected(nested(std::move(t.error()), "note", *v));
        step.note = std::move(*t);
      }
      break;
    }
    // The remaining five kinds have no field of their own. A new kind that needs one must get a
    // case above, or its key is silently ignored here.
    default:
      break;
  }
  return step;
}

// Leaving out steps gives an empty list, and this holds for either owner: no rule ties owner to
// steps at this point.
ReadResult<EndOfJob> read_end_of_job(const toml::Value& value) {
  static const std::vector<Field<EndOfJob>> fields = {
      field("owner", true, &EndOfJob::owner, read_eoj_owner),
      field("note", false, &EndOfJob::note, read_text),
      field("steps", false, &EndOfJob::steps, list_of<EndStep>(read_end_step)),
      field("advance_default_in", false, &EndOfJob::advance_default_in, read_f64),
  };
  return read_record(value, "EndOfJob", fields, EndOfJob{});
}

ReadResult<ConfidenceLevel> confidence_from_word(std::string_view w) {
  // A string value is built by hand so that the word takes the same route, and gets the same error
  // text, as one read from a file. It has no place in a file to report.
  toml::Value v;
  v.kind = toml::Kind::string;
  v.text = std::string(w);
  return read_word<ConfidenceLevel>(v, confidence_words());
}

ReadResult<ConfidenceLevel> read_confidence(const toml::Value& value) {
  return read_word<ConfidenceLevel>(value, confidence_words());
}

ReadResult<ConfidenceMap> read_confidence_map(const toml::Value& value) {
  // A date is treated as a map whose one value is the date text, so it fails as an unknown level
  // word. Taking the error without a test relies on no level word ever being spelled like a date.
  if (value.kind == toml::Kind::datetime) {
    return std::unexpected(confidence_from_word(value.text).error());
  }
  if (value.kind != toml::Kind::table) return std::unexpected(invalid_type(value, "a map"));
  ConfidenceMap map;
  // Stops at the first bad entry, in the order the parser stored them, and drops the levels
  // gathered before it.
  for (const toml::Entry& entry : value.entries) {
    auto level = read_confidence(entry.value);
    if (!level) {
      RecordReadError e = std::move(level.error());
      // The key goes in whole, dots included: "geometry.feed_axis" is one quoted key and not a
      // path of two.
      e.keys.insert(e.keys.begin(), entry.key);
      return std::unexpected(positioned(std::move(e), entry.value));
    }
    // Keys are not checked against the members of Driver, so a misspelt path such as
    // "geometry.feedaxis" reads.
    map[entry.key] = *level;
  }
  return map;
}

// In array form both colour and tool must be there, so one element is refused as length 1 of 3,
// while two are enough.
ReadResult<ToolMapEntry> read_tool_map_entry(const toml::Value& value) {
  static const std::vector<Field<ToolMapEntry>> fields = {
      field("colour", true, &ToolMapEntry::colour, read_text),
      field("tool", true, &ToolMapEntry::tool, read_u32),
      field("label", false, &ToolMapEntry::label, read_text),
  };
  return read_record(value, "ToolMapEntry", fields, ToolMapEntry{});
}

ReadResult<std::vector<ToolMapEntry>> read_tool_map(const toml::Value& value) {
  return read_list<ToolMapEntry>(value, read_tool_map_entry);
}

ReadResult<TransportKind> read_transport_kind(const toml::Value& value) {
  return read_word<TransportKind>(value, transport_words());
}

namespace {

// One list serves the three Transport readers below, so they cannot drift apart. Its order is also
// the element order of the array form, where ["tcp_raw"] sets kind; a field inserted in the middle
// would shift the meaning of later elements.
const std::vector<Field<Transport>>& transport_fields() {
  static const std::vector<Field<Transport>> fields = {
      field("kind", true, &Transport::kind, read_transport_kind),
      field("duplex", false, &Transport::duplex, read_bool),
      field("requires_setup", false, &Transport::requires_setup, read_text_list),
      field("port", false, &Transport::port, read_u16),
      field("queue_match", false, &Transport::queue_match, read_text_list),
      field("baud", false, &Transport::baud, read_u32_list),
      field("data_bits", false, &Transport::data_bits, read_u8),
      field("parity", false, &Transport::parity, read_text),
      field("stop_bits", false, &Transport::stop_bits, read_u8),
      field("flow", false, &Transport::flow, read_text),
      field("bridge", false, &Transport::bridge, read_text),
      field("extension", false, &Transport::extension, read_text),
      field("note", false, &Transport::note, read_text),
  };
  return fields;
}

// The five required fields come first, so an array of five elements reads with source left at its
// default, while four are refused.
const std::vector<Field<SetupStep>>& setup_fields() {
  static const std::vector<Field<SetupStep>> fields = {
      field("key", true, &SetupStep::key, read_text),
      field("label", true, &SetupStep::label, read_text),
      field("must_be", true, &SetupStep::must_be, read_text),
      field("where", true, &SetupStep::where, read_text),
      field("why", true, &SetupStep::why, read_text),
      field("source", false, &SetupStep::source, read_text),
  };
  return fields;
}

}  // namespace

// Has the same body as the two readers after it: read_record itself tells a table from an array,
// so the result does not depend on which one is called.
ReadResult<Transport> read_transport_table(const toml::Value& value) {
  return read_record(value, "Transport", transport_fields(), Transport{});
}

ReadResult<Transport> read_transport_array(const toml::Value& value) {
  return read_record(value, "Transport", transport_fields(), Transport{});
}

ReadResult<Transport> read_transport(const toml::Value& value) {
  return read_record(value, "Transport", transport_fields(), Transport{});
}

ReadResult<std::vector<Transport>> read_transport_list(const toml::Value& value) {
  return read_list<Transport>(value, read_transport);
}

ReadResult<SetupStep> read_setup_step(const toml::Value& value) {
  return read_record(value, "SetupStep", setup_fields(), SetupStep{});
}

ReadResult<std::vector<SetupStep>> read_setup_list(const toml::Value& value) {
  return read_list<SetupStep>(value, read_setup_step);
}

// Checks shape and types and nothing about meaning: any u32 is accepted as schema, up to
// 4294967295. Wrong values and unknown keys are reported ahead of missing ones.
ReadResult<Driver> read_driver(const toml::Value& root) {
  static const std::vector<Field<Driver>> fields = {
      field("schema", true, &Driver::schema, read_u32),
      field("id", true, &Driver::id, read_text),
      field("revision", true, &Driver::revision, read_u32),
      field("label", true, &Driver::label, read_text),
      field("vendor", true, &Driver::vendor, read_text),
      field("model", true, &Driver::model, read_text),
      field("status", true, &Driver::status, word_reader(status_words())),
      field("verified_on", false, &Driver::verified_on, read_text),
      field("provenance", true, &Driver::provenance, read_provenance),
      field("geometry", true, &Driver::geometry, read_geometry),
      field("limits", true, &Driver::limits, read_limits),
      field("language", true, &Driver::language, read_language),
      field("commands", true, &Driver::commands, read_commands),
      field("capabilities", true, &Driver::capabilities, read_capabilities),
      field("separator", false, &Driver::separator, read_separator),
      field("conditions", false, &Driver::conditions, list_of<Condition>(read_condition)),
      field("end_of_job", true, &Driver::end_of_job, read_end_of_job),
      field("transport", false, &Driver::transport, read_transport_list),
      field("setup", false, &Driver::setup, read_setup_list),
      field("tool_map", false, &Driver::tool_map, read_tool_map),
      field("confidence", false, &Driver::confidence, read_confidence_map),
  };
  return read_record(root, "Driver", fields, Driver{});
}

std::expected<Driver, PlotError> read_driver_text(std::string_view text) {
  // Both stages fail through here, so a syntax error and a bad record share the kind and the
  // opening words.
  auto refuse = [](std::string report) {
    return std::unexpected(
        plot_error_new(PlotErrorKind::DRIVER_INVALID, "the driver file does not parse: " + report));
  };
  // Syntax errors and duplicate keys are refused at this stage, before any record reader runs.
  auto document = toml::parse(text);
  if (!document) {
    return refuse(toml::render_positioned(text, document.error().span, document.error().message));
  }
  auto driver = read_driver(*document);
  // The text is needed again because the report quotes the offending line and sets carets under
  // it.
  if (!driver) return refuse(render_read_error(driver.error(), text));
  // The result has another error type than ReadResult, so the Driver is taken out of one expected
  // and put into the other; the move avoids copying its strings and lists.
  return std::move(*driver);
}

}  // namespace zeft::plotter
