#pragma once
// Rules the token stream itself is held to, after its cuts were compared with the
// job: the reader's facts, the version-1 command set, data-break tokens,
// coordinates, the last motion and the end-of-job tail.

#include <string>
#include <vector>

#include "check/read_back_report.hpp"
#include "driver/driver.hpp"
#include "job/plot_job.hpp"
#include "read/read_back.hpp"

namespace zeft::plotter {

// The mnemonics a version-1 stream may carry, in order.
const std::vector<std::string>& v1_allowlist();

// The end-of-job sequence the driver promises for this job, as mnemonics; the
// index of its (last) media advance when it has one.
struct EndOfJobSequence {
  std::vector<std::string> mnemonics;
  std::optional<std::size_t> advance;
};
EndOfJobSequence expected_end_of_job(const PlotJob& job, const Driver& driver);

// Appends findings in rule order; never fails.
void check_stream_rules(const PlotJob& job, const Driver& driver, const ReadBack& read_back,
                        std::vector<Finding>& findings);

}  // namespace zeft::plotter
