#!/bin/bash
# plotc simulate: the read-back report of the golden square as JSON, a stream the
# reader cannot read refused with its position, and a report with findings.
set -u
build="$1"
plotc="$build/tools/plotc"
data="$(cd "$(dirname "$0")/../../core-plotter/testdata" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$plotc" ] || fail "no plotc at $plotc"

out=$("$plotc" simulate "$data/golden_hpgl.toml" "$data/square_job.json") || fail "simulate: $out"
grep -q '"findings": \[\]' <<<"$out" || fail "findings: $out"
grep -q '"passed": true' <<<"$out" || fail "passed: $out"
grep -q '"sha256": "7670aa4168e8237d7e09e544a23c56342934ffd9efeb1a17099b2b976e5df9a1"' <<<"$out" \
  || fail "digest: $out"

# A move template that carries "{tool}" loads and compiles, and the reader stops at the "{".
sed 's/move_up = "PU{x},{y}"/move_up = "PU{x},{y}{tool}"/' "$data/golden_hpgl.toml" >"$work/tool.toml"
out=$("$plotc" simulate "$work/tool.toml" "$data/square_job.json"); status=$?
[ $status -eq 1 ] || fail "an unreadable stream must be refused (status $status)"
grep -q '"code": "ZEFT_PLOT_SIMULATION_FAILED"' <<<"$out" || fail "refusal code: $out"
grep -q '"message": "byte 15: `{` is not a parameter"' <<<"$out" || fail "refusal message: $out"

# A closing move home with no end-of-job steps: the report lists the finding and fails.
sed -e 's/steps = \[{ step = "lift_tool" }\]/steps = []/' -e 's/terminate = \["PU0,0"\]/terminate = ["PD0,0"]/' \
  "$data/golden_hpgl.toml" >"$work/ends_down.toml"
out=$("$plotc" simulate "$work/ends_down.toml" "$data/square_job.json"); status=$?
[ $status -eq 1 ] || fail "a report with findings must give status 1 (status $status)"
grep -q '"passed": false' <<<"$out" || fail "passed: $out"
grep -q 'the job ends blade-down' <<<"$out" || fail "finding: $out"

# --calibration lays a shop's record over the driver first: the shipped standard
# driver, which takes only the calibration figure, then takes the job; a record
# measured for another driver is refused.
drivers="$(cd "$(dirname "$0")/../../resources/drivers" && pwd)"
sed 's/"driver_id": "mini-hpgl"/"driver_id": "generic-hpgl"/' "$data/square_job.json" >"$work/generic_job.json"
printf '%s\n' 'schema = 1' 'driver_id = "generic-hpgl"' 'driver_revision = 1' 'measured_feed_in = 10.0' \
  'measured_across_in = 6.0' 'notch_feed_end = false' 'notch_across_far = false' >"$work/generic.calibration.toml"
out=$("$plotc" simulate "$drivers/generic-hpgl.toml" "$work/generic_job.json") || fail "uncalibrated simulate: $out"
grep -q '"kind": "calibration-only"' <<<"$out" || fail "uncalibrated gate: $out"
out=$("$plotc" simulate "$drivers/generic-hpgl.toml" "$work/generic_job.json" --calibration "$work/generic.calibration.toml") \
  || fail "calibrated simulate: $out"
grep -q '"kind": "allowed"' <<<"$out" || fail "calibrated gate: $out"
grep -q '"passed": true' <<<"$out" || fail "calibrated passed: $out"
sed 's/"generic-hpgl"/"summa-hpgl"/' "$work/generic.calibration.toml" >"$work/other.calibration.toml"
out=$("$plotc" simulate "$drivers/generic-hpgl.toml" "$work/generic_job.json" --calibration "$work/other.calibration.toml"); status=$?
[ $status -eq 1 ] || fail "a record for another driver must be refused (status $status)"
grep -q '"calibration_refused": "this calibration was measured for `summa-hpgl`' <<<"$out" || fail "refusal: $out"
"$plotc" simulate "$drivers/generic-hpgl.toml" "$work/generic_job.json" --calibration 2>/dev/null; [ $? -eq 2 ] || fail "usage status of a flag without its value"

"$plotc" simulate "$data/golden_hpgl.toml" 2>/dev/null; [ $? -eq 2 ] || fail "usage status"
echo "plotc simulate: passed"
