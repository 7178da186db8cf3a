#!/usr/bin/env bash
# The program's own ends before any window: no display at all (as under
# `make run` on a headless machine), and a display that cannot be opened.
# Usage: start_failures.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: start_failures.sh BUILD_DIR}" && pwd)"
zeft="$build/zeft"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1"; failed=$((failed + 1)); }

run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" "$@" "$zeft" >"$tmp/out" 2>"$tmp/err"; }

run
rc=$?
[[ $rc -ne 0 ]] && ok "no display: non-zero exit ($rc)" || bad "no display: exit 0"
grep -q "ZEFT Software needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set" "$tmp/err" \
  && ok "no display: says so" || bad "no display: stderr was '$(cat "$tmp/err")'"

run DISPLAY=:65000
rc=$?
[[ $rc -eq 101 ]] && ok "unreachable display: exit 101" || bad "unreachable display: exit $rc"
grep -q "^error while running ZEFT Software: cannot open the display :65000$" "$tmp/err" \
  && ok "unreachable display: the start failure text" || bad "unreachable display: stderr was '$(cat "$tmp/err")'"
grep -q "ZEFT Software 1.0.76 starting" "$tmp/data/app.zeft.cutter/logs/ZEFT Software.log" 2>/dev/null \
  && bad "unreachable display: setup ran" || ok "unreachable display: no start-up line"

echo "$passed passed, $failed failed"
((failed == 0))
