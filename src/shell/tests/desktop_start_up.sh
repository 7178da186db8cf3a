#!/usr/bin/env bash
# The real program on a virtual display with a window manager and a private
# session bus: the window "main" at its size, the page calling shell_info
# through the bridge at load, a closed standard output, a second launch that
# focuses the first window and exits 0, and the disk cache where the next
# start purges it.  Usage: desktop_start_up.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_start_up.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  exec_on_virtual_display 1920x1080 "$0" "$build"
fi

start_window_manager
zeft="$build/zeft"
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

# First launch, standard output closed: the program must run regardless.
"$zeft" >&- 2>"$tmp/first.err" &
first=$!
remember_pid $first

win="$(wait_for_window "ZEFT Software" 40)" || fail_now "the window did not appear"
check "window is 1440x900" test "$(window_size "$win")" = "1440x900"
wait_for_line "$log" '[zeft_cutter_lib][INFO] ZEFT Software 1.0.76 starting on linux' 10 \
  && ok "start-up line" || bad "no start-up line in the log"
wait_for_line "$log" '[webview][INFO] shell info {"appVersion":"1.0.76","platform":"linux","arch":"' 20 \
  && ok "the page called shell_info through the bridge" || bad "no shell info record from the page"
check "still running with stdout closed" kill -0 $first
sleep 1
check "a fitting window is not placed" bash -c "! grep -q 'work area' '$log'"

# Second launch: the window is minimised first; the second process hands over,
# writes nothing to stderr and exits 0; the first one shows and focuses its window.
xdotool windowminimize "$win"
wait_until 60 bash -c "! xwininfo -id $win | grep -q 'IsViewable'" || bad "the window was not minimised"
"$zeft" >"$tmp/second.out" 2>"$tmp/second.err"
rc=$?
check "second launch exits 0" test $rc -eq 0
check "second launch writes nothing to stderr" test ! -s "$tmp/second.err"
wait_for_line "$log" '[zeft_cutter_lib][INFO] a second launch was turned into a focus on this window' 10 \
  && ok "focus record" || bad "no focus record"
# The window manager shows and focuses the window a moment after the record.
wait_until 60 bash -c '[[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]' _ "$win"
check "one window" test "$(xdotool search --onlyvisible --name '^ZEFT Software$' | wc -l)" -eq 1
check "the window is shown again" bash -c "xwininfo -id $win | grep -q 'IsViewable'"
check "the window has the focus" test "$(xdotool getactivewindow 2>/dev/null)" = "$win"
check "the second launch did not purge the running instance's cache" bash -c "! grep -q 'removed the webview cache' '$log'"

# Closing the window ends the program with status 0.
wmctrl -c "ZEFT Software"
wait_for_exit $first 10
rc=$?
check "closing the window ends with status 0" test $rc -eq 0
check "nothing on the first instance's stderr but the engine's own" bash -c "! grep -q 'error while running' '$tmp/first.err'"
check "the disk cache is where the start-up purge looks" test -d "$HOME/.cache/app.zeft.cutter/WebKitCache"
check "the page's storage is under the data folder" test -d "$XDG_DATA_HOME/app.zeft.cutter/webview"

finish
