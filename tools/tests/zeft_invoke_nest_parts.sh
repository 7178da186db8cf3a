#!/usr/bin/env bash
# nest_parts through zeft-invoke: a small seeded request answers a NestReply
# on stdout alone (the log goes to the file), an empty one and a call without
# `request` are refused with exit 1. Usage: zeft_invoke_nest_parts.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: zeft_invoke_nest_parts.sh BUILD_DIR}" && pwd)"
bin="$build/tools/zeft-invoke"
[[ -x "$bin" ]] || { echo "FAIL: $bin is not built"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data"
failures=0

run() {  # run ARGS... -> sets out, err, rc
  out="$("$bin" "$@" 2>"$tmp/stderr")"
  rc=$?
  err="$(cat "$tmp/stderr")"
}
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

request='{"request":{"parts":[{"id":"a","outline":[[0,0],[3,0],[3,2],[0,2]],"quantity":2},{"id":"b","outline":[[0,0],[2,0],[1,2]],"holes":[]}],"roll_width_in":4,"time_limit_secs":0.5,"seed":5,"rotations":"quarter"}}'
run nest_parts "$request"
if [[ $rc -ne 0 ]]; then fail "small request: exit $rc ($out $err)"
elif [[ -n "$err" ]]; then fail "small request: stderr '$err'"
elif [[ $(printf '%s\n' "$out" | wc -l) -ne 1 ]]; then fail "small request: stdout is not one line"
elif ! [[ "$out" =~ ^\{\"placements\":\[\{\"id\":\"a\",\"copy\":0,.*\],\"used_length_in\":[0-9.e+-]+,\"density\":[0-9.e+-]+,\"seconds\":[0-9.e+-]+,\"placed\":3,\"retried\":false,\"in_holes\":0\}$ ]]; then
  fail "small request: not a NestReply: $out"
else echo "ok   small seeded request answers a NestReply"; fi
ls "$XDG_DATA_HOME"/app.zeft.cutter/logs/*.log >/dev/null 2>&1 || fail "no log file was written"

run nest_parts '{"request":{"parts":[],"roll_width_in":0,"time_limit_secs":1}}'
if [[ $rc -eq 1 && "$out" == '"Nothing to nest — select the parts first"' && -z "$err" ]]; then echo "ok   empty request refused"
else fail "empty request: exit $rc, stdout $out, stderr $err"; fi

run nest_parts '{}'
want='"invalid args `request` for command `nest_parts`: command nest_parts missing required key request"'
if [[ $rc -eq 1 && "$out" == "$want" ]]; then echo "ok   missing request refused"
else fail "missing request: exit $rc, stdout $out"; fi

run nest_parts '{"request":{"parts":[{"id":"big","outline":[[0,0],[20,0],[20,30],[0,30]]}],"roll_width_in":24,"time_limit_secs":1,"rotations":"none"}}'
if [[ $rc -eq 1 && "$out" == '"\"big\" does not fit a 24.0 in roll in any allowed orientation"' ]]; then echo "ok   too wide refused"
else fail "too wide: exit $rc, stdout $out"; fi

# place_parts: two parts beside an obstacle; an empty request refused.
run place_parts '{"request":{"parts":[{"id":"a","outline":[[0,0],[2,0],[2,2],[0,2]]},{"id":"b","outline":[[0,0],[3,0],[3,1],[0,1]]}],"obstacles":[[[0,0],[4,0],[4,10],[0,10]]],"roll_width_in":10,"roll_length_in":20}}'
if [[ $rc -eq 0 && -z "$err" && "$out" =~ ^\{\"placements\":\[\{\"id\":\"a\",\"copy\":0,.*\{\"id\":\"b\",\"copy\":0,.*\],\"unplaced\":\[\],\"used_length_in\":[0-9.e+-]+,\"seconds\":[0-9.e+-]+\}$ ]]; then
  echo "ok   place_parts places two parts beside an obstacle"
else fail "place_parts: exit $rc, stdout $out, stderr $err"; fi
run place_parts '{"request":{"parts":[],"roll_width_in":10,"roll_length_in":20}}'
if [[ $rc -eq 1 && "$out" == '"Nothing to place — select a part first"' ]]; then echo "ok   empty placement refused"
else fail "empty placement: exit $rc, stdout $out"; fi

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
