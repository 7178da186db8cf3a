#!/usr/bin/env bash
# The bridge and its permission check from a page, on a screen smaller than
# the window and without a window manager (which would clamp the window
# itself): the start-up placement fits the window into the work area with its
# log lines, and a page script (the test build's probe) calls commands the
# user interface never calls: ungranted shell commands and unknown names are
# refused with the permission text, a granted one reaches the dispatcher; a
# navigation away is refused; the close guard turns a close request into an
# event on the page.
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
  // First run: restart the program (the page's storage survives it and the
  // start-up cache purge), then the checks below run in the new process.
  if (!localStorage.getItem("zeft-probe-restarted")) {
    localStorage.setItem("zeft-probe-restarted", "yes");
    await say("restarting");
    await bridge.invoke("process|restart", {});
    return;
  }
  await say("after the restart");
  // The page is served with its policy (an injected inline script is refused)
  // and its files with their types (the style sheet applies).
  const violations = [];
  document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
  const inline = document.createElement("script");
  inline.textContent = "window.__probeInlineRan = true;";
  document.head.appendChild(inline);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const sheet = document.querySelector('link[rel="stylesheet"]');
  await say("inline script ran " + Boolean(window.__probeInlineRan) + ", refused by " + violations.join(","));
  await say("style rules loaded " + Boolean(sheet && sheet.sheet && sheet.sheet.cssRules.length > 0));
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
  // Leaves the test time to look at the window, then:
  await new Promise((resolve) => setTimeout(resolve, 5000));
  // a navigation away from our pages is refused and the page stays;
  location.href = "https://example.com/elsewhere";
  await new Promise((resolve) => setTimeout(resolve, 500));
  await say("still on " + location.href);
  // with the close guard on, a close request reaches the page as an event,
  // which closes for good once the guard is off.
  window.addEventListener("zeft:close-requested", async () => {
    await say("close requested");
    await bridge.invoke("window|close_guard", { on: false });
    await bridge.invoke("window|close", {});
  });
  await bridge.invoke("window|close_guard", { on: true });
  await bridge.invoke("window|close", {});
})();
JS

ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" > >(exec true) 2>"$tmp/probe.err" &
probe=$!
remember_pid $probe

wait_for_line "$log" '[webview:probe][INFO] probe after the restart' 40 || fail_now "the program did not restart"
check "the restart replaced the process in place" kill -0 $probe
check "started twice" test "$(grep -cF '[zeft_cutter_lib][INFO] ZEFT Software 1.0.76 starting on linux' "$log")" -eq 2
expect() {
  grep -qF -- "$2" "$log" && ok "$1" || bad "$1: no line with: $2"
}
expect "restart logged" '[zeft_cutter_lib][INFO] restarting at the user interface'"'"'s request'
win="$(wait_for_window "ZEFT Software" 40)" || fail_now "the window did not appear"
wait_for_line "$log" '[webview:probe][INFO] probe done' 40 || fail_now "the probe did not finish"

expect "the policy refuses an inline script" '[webview:probe][INFO] probe inline script ran false, refused by script-src'
expect "the style sheet is served with its type" '[webview:probe][INFO] probe style rules loaded true'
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
# The page may still be on its first route or already on the sign-in one.
grep -qE '\[zeft_cutter_lib\]\[WARN\] refused window\|set_size from window main showing zeft://localhost/index\.html(#/[a-z]+)?: not allowed' "$log" \
  && ok "refusals are logged" || bad "refusals are logged: no refusal of window|set_size naming the main window and its page"


# The placement thread fits the 1440x900 window into the smaller work area.
wait_for_line "$log" 'work area — shrinking to' 10 && ok "shrink record" || bad "no shrink record"
expect "shrink record form" '[zeft_cutter_lib][INFO] window is 1440x900 inside a 1280x720 work area — shrinking to 1280x720'
# The window manager applies the size a moment after the record.
fits() { local size w h; size="$(window_size "$win")"; w=${size%x*}; h=${size#*x}; ((w <= 1280 && h <= 720)); }
wait_until 60 fits
size="$(window_size "$win")"
check "the window fits the screen ($size)" bash -c "w=\${1%x*}; h=\${1#*x}; ((w <= 1280 && h <= 720))" _ "$size"
check "still running with stdout a broken pipe" kill -0 $probe

# The page's own steps after that: navigation away refused, the close request
# as an event, then the window closed from the page: the program ends with 0.
wait_for_exit $probe 30
check "closing the window from the page ends with status 0" test $? -eq 0
expect "navigation away refused and logged" \
  '[zeft_cutter_lib][WARN] refused navigation to https://example.com/elsewhere: only this program'"'"'s pages open in its window'
expect "the page stayed" '[webview:probe][INFO] probe still on zeft://localhost/index.html'
expect "close request delivered to the page as an event" '[webview:probe][INFO] probe close requested'
finish
