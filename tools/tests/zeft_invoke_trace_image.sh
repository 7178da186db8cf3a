#!/usr/bin/env bash
# trace_image through zeft-invoke: the reply or the refusal is the only thing on
# stdout, exit 0 for a reply and 1 for a refusal. Usage: zeft_invoke_trace_image.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: zeft_invoke_trace_image.sh BUILD_DIR}" && pwd)"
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
expect() {  # expect NAME RC STDOUT
  if [[ $rc -eq $2 && "$out" == "$3" && -z "$err" ]]; then echo "ok   $1"
  else fail "$1: exit $rc, stdout $out, stderr $err"; fi
}

run trace_image '{"runs":[0,9],"width":3,"height":3}'
expect "a speckle-only mask answers an empty list" 0 '[]'

run trace_image '{"runs":[4,4],"width":3,"height":3,"extra":"ignored"}'
expect "short runs refused, the extra key ignored" 1 '"the runs cover 8 of 9 pixels"'

run trace_image '{"runs":[0,9],"height":3}'
expect "missing width refused" 1 '"invalid args `width` for command `trace_image`: command trace_image missing required key width"'

run trace_image '{"runs":[0,9],"width":0,"height":10}'
expect "zero width refused" 1 '"a mask is 1 to 4096 pixels a side, not 0 × 10"'

# Two 4 × 4 squares meeting at a corner in an 8 × 8 mask: two entries, each written from its own corner.
run trace_image '{"runs":[0,4,4,4,4,4,4,4,8,4,4,4,4,4,4,4],"width":8,"height":8}'
if [[ $rc -eq 0 && -z "$err" && $(printf '%s\n' "$out" | wc -l) -eq 1 &&
      "$out" =~ ^\[\{\"d\":\"M0\.00\ 0\.00\ C[^\"]*\ Z\",\"x\":0\.0,\"y\":0\.0\},\{\"d\":\"M0\.00\ 0\.00\ C[^\"]*\ Z\",\"x\":4\.0,\"y\":4\.0\}\]$ ]]; then
  echo "ok   two squares meeting at a corner are two contours"
else fail "two squares: exit $rc, stdout $out, stderr $err"; fi

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
