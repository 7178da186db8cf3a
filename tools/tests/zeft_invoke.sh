#!/usr/bin/env bash
# zeft-invoke from outside: exit codes, exact rejection texts, clean streams,
# and data under XDG_DATA_HOME. Usage: zeft_invoke.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: zeft_invoke.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
bin="$build/tools/zeft-invoke"
[[ -x "$bin" ]] || { echo "FAIL: $bin is not built"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data"
failures=0
passed=0

# check LABEL EXPECTED_EXIT EXPECTED_STDOUT EXPECTED_STDERR_PATTERN -- COMMAND...
check() {
  local label=$1 want_rc=$2 want_out=$3 want_err=$4
  shift 5
  local out err rc
  out="$("$@" 2>"$tmp/stderr")"
  rc=$?
  err="$(cat "$tmp/stderr")"
  if [[ $rc -ne $want_rc ]]; then
    echo "FAIL $label: exit $rc, expected $want_rc (stdout: $out, stderr: $err)"; failures=$((failures + 1)); return
  fi
  if [[ "$want_out" != "*" && "$out" != "$want_out" ]]; then
    echo "FAIL $label: stdout"; echo "  got:      $out"; echo "  expected: $want_out"; failures=$((failures + 1)); return
  fi
  if [[ -z "$want_err" && -n "$err" ]] || [[ -n "$want_err" && ! "$err" =~ $want_err ]]; then
    echo "FAIL $label: stderr '$err' does not match '$want_err'"; failures=$((failures + 1)); return
  fi
  echo "ok   $label"; passed=$((passed + 1))
}

# A name outside the table is the bridge's own rejection, named as sent.
check "unknown command" 1 '"Command no_such_command not found"' "" -- "$bin" no_such_command
check "unknown command with arguments" 1 '"Command frobnicate not found"' "" -- "$bin" frobnicate '{"a":1}'
check "near miss (capital)" 1 '"Command Plot_send not found"' "" -- "$bin" Plot_send
check "near miss (one letter more)" 1 '"Command plot_sendd not found"' "" -- "$bin" plot_sendd
check "name with a quote is escaped" 1 '"Command a\"b not found"' "" -- "$bin" 'a"b'

# The tool's own usage errors: exit 2, nothing on stdout.
check "no name" 2 "" "usage: zeft-invoke" -- "$bin"
check "too many arguments" 2 "" "usage: zeft-invoke" -- "$bin" a '{}' extra
check "arguments not JSON" 2 "" "the arguments are not JSON" -- "$bin" no_such_command '{"a":'
check "a key given twice" 2 "" "the arguments give the key \`job\` twice" -- "$bin" plot_preview '{"job":{"a":1},"job":{}}'
check "a key given twice inside a record" 2 "" "the arguments give the key \`seed\` twice" -- "$bin" nest_parts '{"request":{"seed":1,"seed":2}}'
check "arguments not an object" 2 "" "must be a JSON object" -- "$bin" no_such_command '[1,2]'

# Arguments from a file (@FILE) or standard input (-): the same texts as inline.
printf '%s' '{"queue":5}' > "$tmp/queue.json"
queue_refusal='"invalid args `queue` for command `plot_queue_state`: invalid type: integer `5`, expected a string"'
check "arguments from a file" 1 "$queue_refusal" "" -- "$bin" plot_queue_state "@$tmp/queue.json"
check "arguments from standard input" 1 "$queue_refusal" "" -- bash -c '"$0" plot_queue_state - < "$1"' "$bin" "$tmp/queue.json"
printf '%s' '{"job":{"a":1},"job":{}}' > "$tmp/twice.json"
check "a key given twice in a file" 2 "" "the arguments give the key \`job\` twice" -- "$bin" plot_preview "@$tmp/twice.json"
check "missing arguments file" 2 "" "zeft-invoke: the arguments file $tmp/none.json cannot be read: No such file or directory" \
  -- "$bin" plot_preview "@$tmp/none.json"
check "arguments file is a folder" 2 "" "zeft-invoke: the arguments file $tmp cannot be read: Is a directory" -- "$bin" plot_preview "@$tmp"
check "@ without a file" 2 "" "@ must be followed by the arguments file" -- "$bin" plot_preview "@"
check "empty standard input" 2 "" "the arguments are not JSON" -- bash -c '"$0" plot_preview - < /dev/null' "$bin"

# A job far beyond what one command-line argument may hold (128 KiB): one
# zigzag of 20000 points for a shipped driver, previewed from a file and from
# standard input alike.
awk 'BEGIN {
  printf "{\"job\":{\"driver_id\":\"generic-hpgl\",\"driver_revision\":1,\"settings\":{\"copies\":1,\"multi_cut\":1,"
  printf "\"sort\":\"database\",\"start_point\":\"current\",\"mirror\":false,\"axis_swap\":false,\"cut_by_colour\":false},"
  printf "\"blank\":{\"width_in\":30,\"height_in\":24,\"at_y_in\":0},\"contours\":[{\"id\":\"zig\",\"colour\":\"#009846\","
  printf "\"closed\":false,\"points\":["
  for (i = 0; i < 20000; i++) printf "%s[%.4f,%.4f]", (i ? "," : ""), 1 + i * 0.001, 1 + (i % 2) * 0.5
  printf "]}],\"witness\":{\"width_in\":19.999,\"height_in\":0.5}}}"
}' > "$tmp/kit.json"
kit_size=$(wc -c < "$tmp/kit.json")
if [[ $kit_size -le 131072 ]]; then
  echo "FAIL the kit arguments are only $kit_size bytes"; failures=$((failures + 1))
fi
check "large job from a file" 0 "*" "" -- "$bin" plot_preview "@$tmp/kit.json"
from_file="$("$bin" plot_preview "@$tmp/kit.json" 2>/dev/null)"
from_stdin="$("$bin" plot_preview - < "$tmp/kit.json" 2>/dev/null)"
if [[ "$from_file" =~ \"sha256\":\"[0-9a-f]{64}\" && "$from_file" == "$from_stdin" ]]; then
  echo "ok   large job: the same preview from a file and from standard input"; passed=$((passed + 1))
else
  echo "FAIL large job previews: file '${from_file:0:200}' stdin '${from_stdin:0:200}'"; failures=$((failures + 1))
fi

# A command with a refused argument: the bridge's text, exit 1, nothing on stderr.
# (Each refusal's exact wording is covered by the C++ tests; here the path end to end.)
check "bad argument" 1 '"invalid args `queue` for command `plot_queue_state`: invalid type: integer `5`, expected a string"' "" \
  -- "$bin" plot_queue_state '{"queue":5}'
check "missing argument" 1 '"invalid args `queue` for command `plot_queue_state`: command plot_queue_state missing required key queue"' "" \
  -- "$bin" plot_queue_state '{"other":"x"}'
check "missing argument of another pooled command" 1 '"invalid args `target` for command `plot_make_queue`: command plot_make_queue missing required key target"' "" \
  -- "$bin" plot_make_queue '{}'

# A command that answers: the reply on stdout, exit 0, nothing on stderr.
check "shell_info answers" 0 "*" "" -- "$bin" shell_info
if ! "$bin" shell_info 2>/dev/null | grep -Eq '^\{"app_version":"[0-9]+\.[0-9]+\.[0-9]+","framework_version":"[0-9.]+","platform":"linux","arch":"[^"]+","hostname":("[^"]*"|null)\}$'; then
  echo "FAIL shell_info reply form: $("$bin" shell_info 2>&1)"; failures=$((failures + 1))
else
  echo "ok   shell_info reply form"; passed=$((passed + 1))
fi

# The wrapper in tools/ runs the same binary.
check "wrapper" 1 '"Command no_such_command not found"' "" -- env ZEFT_BUILD_DIR="$build" "$here/../zeft-invoke" no_such_command

# The log went to the file under XDG_DATA_HOME, not to the streams.
if [[ -f "$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log" ]]; then
  echo "ok   log file under XDG_DATA_HOME"; passed=$((passed + 1))
else
  echo "FAIL log file under XDG_DATA_HOME missing"; failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]
