#!/usr/bin/env bash
# The bridge and its permission check from a page, on a screen smaller than
# the window and without a window manager (which would clamp the window
# itself): the start-up placement fits the window into the work area with its
# log lines, and a page script (the test build's probe) calls commands the
# user interface never calls: ungranted shell commands and unknown names are
# refused with the permission text, a granted one reaches the dispatcher.
# Standard output is a pipe whose reader is gone.  Usage: desktop_bridge.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_bridge.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  exec_on_virtual_display 1280x720 "$0" "$build"
fi

log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

cat >"$tmp/probe.js" <<'JS'
(async function () {
  const bridge = window.__zeftBridge;
  const say = (text) => bridge.invoke("log|log", { level: 3, message: "probe " + text, location: "probe" });
  const calls = [
    ["window|set_size", { width: 10, height: 10 }],
    ["process|exit", { code: 3 }],
    ["window|create", {}],
    ["no_such_command", {}],
    ["log|log", { level: 9, message: "x" }],
    ["window|close_guard", {}],
    ["shell_info", {}],
    ["window|is_fullscreen", {}],
  ];
  for (const [name, args] of calls) {
    try {
      await say(name + " resolved " + JSON.stringify(await bridge.invoke(name, args)));
    } catch (e) {
      await say(name + " rejected " + JSON.stringify(e));
    }
  }
  await say("done");
  // Waits for the test to look, then closes the window as the title bar would.
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await bridge.invoke("window|close", {});
})();
JS

ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" > >(exec true) 2>"$tmp/probe.err" &
probe=$!
remember_pid $probe

win="$(wait_for_window "ZEFT Software" 40)" || fail_now "the window did not appear"
wait_for_line "$log" '[webview:probe][INFO] probe done' 40 || fail_now "the probe did not finish"

expect() {
  grep -qF -- "$2" "$log" && ok "$1" || bad "$1: no line with: $2"
}
expect "ungranted window command refused" \
  'probe window|set_size rejected "Command window|set_size not allowed by ACL"'
expect "process exit refused" 'probe process|exit rejected "Command process|exit not allowed by ACL"'
expect "new windows refused" 'probe window|create rejected "Command window|create not allowed by ACL"'
expect "unknown name refused by the permission check" \
  'probe no_such_command rejected "Command no_such_command not allowed by ACL"'
expect "shell command argument refused" \
  'probe log|log rejected "invalid args `level` for command `log|log`: invalid value: integer `9`, expected a level from 1 (trace) to 5 (error)"'
expect "missing argument of a shell command" \
  'probe window|close_guard rejected "invalid args `on` for command `window|close_guard`: command window|close_guard missing required key on"'
expect "granted command answered by the dispatcher" 'probe shell_info resolved {"app_version":"1.0.76","framework_version":"'
expect "shell query answered" 'probe window|is_fullscreen resolved false'
expect "refusals are logged" '[zeft_cutter_lib][WARN] refused window|set_size from window main showing zeft://localhost/index.html: not allowed'

# The placement thread fits the 1440x900 window into the smaller work area.
wait_for_line "$log" 'work area — shrinking to' 10 && ok "shrink record" || bad "no shrink record"
expect "shrink record form" '[zeft_cutter_lib][INFO] window is 1440x900 inside a 1280x720 work area — shrinking to 1280x720'
sleep 1
size="$(window_size "$win")"
check "the window fits the screen ($size)" bash -c "w=\${1%x*}; h=\${1#*x}; ((w <= 1280 && h <= 720))" _ "$size"
check "still running with stdout a broken pipe" kill -0 $probe

# The page closes its window (window|close): the program ends with status 0.
wait_for_exit $probe 10
check "closing the window from the page ends with status 0" test $? -eq 0
finish
