#!/bin/bash
# plotc over the golden square: check, compile, the stream written with --bytes,
# simulate, and the refusals' exit statuses.
set -u
plotc="$1"
data="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$plotc" check "$data/golden_hpgl.toml") || fail "check refused the golden driver"
grep -q '"id": "mini-hpgl"' <<<"$out" || fail "check summary: $out"
grep -q '"kind": "allowed"' <<<"$out" || fail "check gate: $out"

digest=7670aa4168e8237d7e09e544a23c56342934ffd9efeb1a17099b2b976e5df9a1
out=$("$plotc" compile "$data/golden_hpgl.toml" "$data/square_job.json") || fail "compile: $out"
grep -q "\"sha256\": \"$digest\"" <<<"$out" || fail "preview digest: $out"
grep -q '"bytes_len": 89' <<<"$out" || fail "preview length: $out"

out=$("$plotc" compile "$data/golden_hpgl.toml" "$data/square_job.json" --bytes "$work/stream.plt") \
  || fail "compile --bytes: $out"
[ "$(wc -c <"$work/stream.plt")" -eq 89 ] || fail "stream length"
[ "$(sha256sum "$work/stream.plt" | cut -d' ' -f1)" = "$digest" ] || fail "stream digest"

sed 's/"copies": 1/"copies": 1, "copies": 2/' "$data/square_job.json" >"$work/twice.json"
out=$("$plotc" compile "$data/golden_hpgl.toml" "$work/twice.json"); status=$?
[ $status -eq 1 ] || fail "a repeated key must be refused (status $status)"
grep -q 'duplicate field `copies`' <<<"$out" || fail "repeated key message: $out"

sed 's/^status = "standard"/status = "Standard"/' "$data/golden_hpgl.toml" >"$work/bad.toml"
out=$("$plotc" check "$work/bad.toml"); status=$?
[ $status -eq 1 ] || fail "a bad driver must be refused (status $status)"
grep -q '"code": "ZEFT_PLOT_DRIVER_INVALID"' <<<"$out" || fail "bad driver: $out"

# A byte that is not UTF-8, even in a comment, is a refusal shown as text.
{ printf '# f\xfcr Folie\n'; cat "$data/golden_hpgl.toml"; } >"$work/latin1.toml"
out=$("$plotc" check "$work/latin1.toml"); status=$?
[ $status -eq 1 ] || fail "a driver that is not UTF-8 must be refused (status $status)"
grep -q '"code": "ZEFT_PLOT_DRIVER_INVALID"' <<<"$out" || fail "latin-1 driver: $out"
grep -q 'invalid UTF-8' <<<"$out" || fail "latin-1 driver message: $out"

out=$("$plotc" simulate "$data/golden_hpgl.toml" "$data/square_job.json") || fail "simulate: $out"
grep -q '"findings": \[\]' <<<"$out" || fail "simulate findings: $out"
grep -q '"passed": true' <<<"$out" || fail "simulate passed: $out"
grep -q "\"sha256\": \"$digest\"" <<<"$out" || fail "simulate digest: $out"

# A move template carrying {tool} compiles, but its stream does not read back.
sed 's/move_up = "PU{x},{y}"/move_up = "PU{x},{y}{tool}"/' "$data/golden_hpgl.toml" >"$work/tool.toml"
out=$("$plotc" simulate "$work/tool.toml" "$data/square_job.json"); status=$?
[ $status -eq 1 ] || fail "a stream that does not read back must be refused (status $status)"
grep -q '"code": "ZEFT_PLOT_SIMULATION_FAILED"' <<<"$out" || fail "simulate refusal: $out"
grep -q 'byte 15: `{` is not a parameter' <<<"$out" || fail "simulate refusal message: $out"

"$plotc" compile 2>/dev/null; [ $? -eq 2 ] || fail "usage status"
echo "plotc: 1 passed, 0 failed"
