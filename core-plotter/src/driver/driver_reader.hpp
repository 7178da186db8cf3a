#pragma once
// Record readers of a driver file: each takes one TOML value and answers its
// record, list or map, or the first RecordReadError met.

#include <expected>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "driver/record_reading.hpp"
#include "driver/toml_document.hpp"

namespace zeft::plotter {

// Step 1 of loading: the file text into a `Driver`, or the DRIVER_INVALID
// refusal "the driver file does not parse: ..." with the positioned report.
std::expected<Driver, PlotError> read_driver_text(std::string_view text);

// The root table of a driver file.
ReadResult<Driver> read_driver(const toml::Value& root);

ReadResult<Provenance> read_provenance(const toml::Value& value);
ReadResult<Document> read_document(const toml::Value& value);
ReadResult<Geometry> read_geometry(const toml::Value& value);
ReadResult<Origin> read_origin(const toml::Value& value);
ReadResult<Limits> read_limits(const toml::Value& value);
ReadResult<Language> read_language(const toml::Value& value);
ReadResult<Commands> read_commands(const toml::Value& value);
ReadResult<Capabilities> read_capabilities(const toml::Value& value);
ReadResult<Separator> read_separator(const toml::Value& value);
ReadResult<Condition> read_condition(const toml::Value& value);
ReadResult<EndOfJob> read_end_of_job(const toml::Value& value);
ReadResult<EndStep> read_end_step(const toml::Value& value);

ReadResult<ConfidenceMap> read_confidence_map(const toml::Value& value);
ReadResult<ConfidenceLevel> read_confidence(const toml::Value& value);
ReadResult<ConfidenceLevel> confidence_from_word(std::string_view word);

ReadResult<std::vector<ToolMapEntry>> read_tool_map(const toml::Value& value);
ReadResult<ToolMapEntry> read_tool_map_entry(const toml::Value& value);

ReadResult<std::vector<Transport>> read_transport_list(const toml::Value& value);
ReadResult<Transport> read_transport(const toml::Value& value);
ReadResult<Transport> read_transport_table(const toml::Value& value);
ReadResult<Transport> read_transport_array(const toml::Value& value);
ReadResult<TransportKind> read_transport_kind(const toml::Value& value);

ReadResult<std::vector<SetupStep>> read_setup_list(const toml::Value& value);
ReadResult<SetupStep> read_setup_step(const toml::Value& value);

}  // namespace zeft::plotter
