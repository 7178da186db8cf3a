#!/usr/bin/env bash
# The program against the local stand-in of the service, as `make run` starts
# them: the stand-in with its data in a folder (`--data`), the program with
# ZEFT_LOCAL_GATEWAY pointing at it. A page script (the test build's probe)
# types the demo user's e-mail and password into the sign-in screen and
# reaches the home page; a second start of the stand-in on the same folder
# keeps the user and the password, and the program (with a fresh page
# storage) signs in again. A screenshot of the signed-in window goes to
# BUILD_DIR/screenshots/local-service-home.png.  Usage: desktop_local_service.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_local_service.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  if [[ ! -d "$root/standin/node_modules" ]]; then
    echo "SKIP: the stand-in's packages are not installed (scripts/bootstrap installs them)"
    exit 77
  fi
  ZEFT_DESKTOP_SECONDS=330 exec_on_virtual_display 1920x1080 "$0" "$build"
fi

start_window_manager
data="$tmp/service"
service_pid=""

# Starts `standin up --data $data` and sets url; its stdin stays with this script.
start_service() {
  coproc SERVICE { exec "$root/standin/bin/standin" up --data "$data" 2>>"$tmp/service.err"; }
  service_pid=$SERVICE_PID
  remember_pid "$service_pid"
  exec {from_service}<&"${SERVICE[0]}" {to_service}>&"${SERVICE[1]}"
  eval "exec ${SERVICE[0]}<&- ${SERVICE[1]}>&-"
  local line=""
  read -r -t 120 line <&"$from_service"
  url="$(sed -n 's|^{"url":"\(http://127\.0\.0\.1:[0-9]*\)"}$|\1|p' <<<"$line")"
  [[ -n "$url" ]] || { cat "$tmp/service.err"; fail_now "the stand-in did not start"; }
}

# Closes the stand-in's stdin and waits for it; its status is the result.
stop_service() {
  exec {to_service}>&- {from_service}<&-
  wait_for_exit "$service_pid" 90
}

json() { node -e 'process.stdout.write(JSON.stringify(process.argv[1]))' "$1"; }

# Runs the program once with its own page storage (HOME NAME), lets the probe
# sign in with PASSWORD and waits until it has closed its window.
sign_in_once() {
  local name=$1 password=$2
  local home="$tmp/$name"
  mkdir -p "$home"
  export XDG_DATA_HOME="$home/share" XDG_CACHE_HOME="$home/cache"
  log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"
  cat >"$tmp/probe-$name.js" <<JS
(async function () {
  const bridge = window.__zeftBridge;
  const say = (text) => bridge.invoke("log|log", { level: 3, message: "probe " + text, location: "probe" });
  const until = async (test, ms) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
      const found = test();
      if (found) return found;
    }
    return null;
  };
  // Types into a field the way a keyboard would reach it: through the input's own setter and an input event.
  const type = (selector, text) => {
    const input = document.querySelector(selector);
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  await say("page gateway " + window.__zeftLocalGateway);
  const submit = await until(() => document.querySelector("[data-testid=login-submit]"), 40000);
  if (!submit) return say("no sign-in screen on " + location.hash);
  type("input[name=email]", $(json demo@zeft.local));
  type("input[name=password]", $(json "$password"));
  submit.click();
  const home = await until(() => location.hash === "#/home" && document.querySelector(".ed"), 40000);
  const alert = document.querySelector("[role=alert]");
  if (!home) return say("did not reach home: on " + location.hash + (alert ? ", alert: " + alert.textContent : ""));
  await new Promise((r) => setTimeout(r, 1000));
  await say("reached home" + (document.querySelector("[data-testid=legal-gate]") ? " behind the legal gate" : ""));
  await new Promise((r) => setTimeout(r, 3000));
  await bridge.invoke("window|close", {});
})();
JS
  ZEFT_LOCAL_GATEWAY="$url" ZEFT_PROBE_SCRIPT="$tmp/probe-$name.js" "$build/tests/zeft_shell_probe" \
    {from_service}<&- {to_service}>&- >/dev/null 2>"$tmp/$name.err" &
  program=$!
  remember_pid $program
  wait_for_line "$log" "[zeft_cutter_lib][WARN] gateway replaced for this run by $url" 40 \
    && ok "$name: the program logs the gateway of this run" || bad "$name: no gateway record for $url"
  wait_for_line "$log" "[webview:probe][INFO] probe page gateway $url" 40 \
    && ok "$name: the page got the gateway of this run" || bad "$name: the page did not get $url"
  wait_for_line "$log" "[webview:probe][INFO] probe reached home" 90 \
    || { grep -F "[webview:probe]" "$log"; fail_now "$name: the probe did not sign in"; }
  check "$name: signed in onto the home page, no legal gate" grep -qF "[webview:probe][INFO] probe reached home" "$log"
  check "$name: no legal gate" bash -c "! grep -qF 'behind the legal gate' '$log'"
  if [[ $name == first ]]; then
    local win
    win="$(wait_for_window "ZEFT Software" 10)" && mkdir -p "$build/screenshots" \
      && xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$build/screenshots/local-service-home.png" 2>/dev/null \
      || echo "note: no screenshot of the window"
  fi
  wait_for_exit $program 30
  check "$name: the program ended with status 0" test $? -eq 0
}

start_service
first_url=$url
password="$(cat "$data/demo-password")"
check "the demo password is the owner's alone" test "$(stat -c %a "$data/demo-password")" = 600
sign_in_once first "$password"
stop_service
check "the stand-in stopped with status 0" test $? -eq 0
check "its PostgreSQL stopped" test ! -e "$data/postgres/postmaster.pid"
check "its data is kept" test -f "$data/postgres/PG_VERSION"

start_service
[[ $url != "$first_url" ]] || echo "note: the second start got the same port"
check "the second start kept the password" test "$(cat "$data/demo-password")" = "$password"
sign_in_once second "$password"
check "the second start did not make the demo shop again" test "$(grep -c 'made the demo shop' "$tmp/service.err")" -eq 1
stop_service
check "the stand-in stopped again with status 0" test $? -eq 0
check "its PostgreSQL stopped again" test ! -e "$data/postgres/postmaster.pid"

finish
