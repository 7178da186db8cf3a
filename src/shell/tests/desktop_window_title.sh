#!/usr/bin/env bash
# The window's title follows the page's title. The real program with no
# service to reach opens on the sign-in page, which keeps the configured
# title. A page script (the test build's probe) then names the page as the
# editor shell names its Home tab (the page runs in Russian: "Home" is
# "Главная"), and later clears the name: the window follows both times, and an
# empty page title gives the configured one back.  Usage: desktop_window_title.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_window_title.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  ZEFT_DESKTOP_SECONDS=240 exec_on_virtual_display 1920x1080 "$0" "$build"
fi

start_window_manager
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"
home_title="ZEFT Software — Главная"

# The real program: the sign-in page leaves the configured title.
"$build/zeft" >/dev/null 2>"$tmp/real.err" &
real=$!
remember_pid $real
win="$(wait_for_window "ZEFT Software" 40)" || fail_now "the window did not appear"
ok "the real program's window is titled \"ZEFT Software\" on the sign-in page"
wait_for_line "$log" '[webview][INFO] frontend booted' 60 && ok "the page booted" || bad "no boot line from the page"
wmctrl -c "ZEFT Software"
wait_for_exit $real 15
check "closing it ends the program with status 0" test $? -eq 0

cat >"$tmp/probe.js" <<JS
(async function () {
  const bridge = window.__zeftBridge;
  const say = (text) => bridge.invoke("log|log", { level: 3, message: "probe " + text, location: "probe" });
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  document.title = "$home_title";
  await say("named the page");
  await pause(6000);
  document.title = "";
  await say("cleared the name");
})();
JS
ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" >/dev/null 2>"$tmp/probe.err" &
probe=$!
remember_pid $probe
wait_for_line "$log" "[webview:probe][INFO] probe named the page" 90 || fail_now "the probe did not run"
win="$(wait_for_window "$home_title" 10)" && ok "wait_for_window \"$home_title\" finds the window" \
  || bad "no window titled \"$home_title\": $(xdotool search --onlyvisible --name 'ZEFT' getwindowname %@ 2>/dev/null)"
wait_for_line "$log" "[webview:probe][INFO] probe cleared the name" 20 || bad "the probe did not clear the name"
wait_for_window "ZEFT Software" 10 >/dev/null && ok "an empty page title gives the configured title back" \
  || bad "the window kept \"$(xdotool getwindowname "$win" 2>/dev/null)\" after the page's title was cleared"
wmctrl -c "ZEFT Software"
wait_for_exit $probe 15
check "the probe build ended with status 0" test $? -eq 0

finish
