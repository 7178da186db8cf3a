#!/usr/bin/env bash
# The page's print and its asynchronous calls in the real program: a page
# script (the test build's probe) asks for the print dialog, which the test
# cancels with Escape: the page hears "cancelled" (the print layout then says
# nothing was sent). Then it makes many asynchronous calls at once, whose
# answers race the threads that made them: each is answered, and the program
# lives on.  Usage: desktop_print.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_print.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  exec_on_virtual_display 1280x800 "$0" "$build"
fi

start_window_manager
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

cat >"$tmp/probe.js" <<'JS'
(async function () {
  const bridge = window.__zeftBridge;
  const say = (text) => bridge.invoke("log|log", { level: 3, message: "probe " + text, location: "probe" });
  await say("asking to print");
  try {
    await say("print resolved " + JSON.stringify(await bridge.invoke("webview|print", {})));
  } catch (e) {
    await say("print rejected " + JSON.stringify(e));
  }
  // Many calls at once, answered from the runtime's threads.
  const calls = [];
  for (let i = 0; i < 300; i++) calls.push(bridge.invoke(i % 2 ? "usb_seen" : "drivers_missing", {}));
  const answers = await Promise.allSettled(calls);
  const lists = answers.filter((a) => a.status === "fulfilled" && Array.isArray(a.value)).length;
  await say("asynchronous calls answered " + lists + " of " + calls.length);
  await bridge.invoke("window|close", {});
})();
JS

ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" >/dev/null 2>"$tmp/probe.err" &
probe=$!
remember_pid $probe

wait_for_line "$log" '[webview:probe][INFO] probe asking to print' 60 || fail_now "the probe did not start"
dialog="$(wait_for_window "Print" 30)" || fail_now "no print dialog appeared"
ok "the print dialog appeared"
xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null || xdotool key Escape
wait_for_line "$log" '[webview:probe][INFO] probe print ' 30 || fail_now "the print call was not answered"
check "a cancelled print dialog answers \"cancelled\"" grep -qF '[webview:probe][INFO] probe print resolved "cancelled"' "$log"
wait_for_line "$log" '[webview:probe][INFO] probe asynchronous calls answered' 60 || fail_now "the asynchronous calls were not answered"
check "every asynchronous call answered" grep -qF '[webview:probe][INFO] probe asynchronous calls answered 300 of 300' "$log"
wait_for_exit $probe 30
check "the program ended with status 0" test $? -eq 0
finish
