#!/usr/bin/env bash
# A shop's day, end to end, in the real window against the stand-in of the
# service: the stand-in with its own PostgreSQL (demo shop), a loopback TCP
# listener that keeps every byte it is sent, and the test build of the program
# (zeft_shell_probe) under its own Xvfb, session bus and temporary HOME with
# ZEFT_LOCAL_GATEWAY pointing at the stand-in. The page script
# (shop_day_probe.ts) drives the window through its own controls and writes
# one log line per step; this script follows those lines, takes the
# screenshots the probe asks for (build/screenshots/e2e-*.png), checks what
# left the program (the listener's bytes, the stand-in's database) and fails
# on any Error record in the program's log, any uncaught page error and any
# request the stand-in answered with a 5xx.
#
# What the page hands the native side is checked too: the test build writes
# every command the page calls to calls-<phase>.jsonl, and check_layout.py
# reads the nest, the sent job and the reopened pattern from there.
# Usage: shop_day.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: shop_day.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/src/shell/tests/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  for t in python3 node psql hp2xx xwd xwdtopnm pnmtopng ppmhist curl; do
    command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed (scripts/bootstrap installs it)"; exit 77; }
  done
  [[ -d "$root/standin/node_modules" ]] || { echo "FAIL: standin/node_modules is missing (run scripts/bootstrap)"; exit 1; }
  [[ -d "$root/ui/node_modules/vite" ]] || { echo "FAIL: ui/node_modules is missing (run scripts/bootstrap)"; exit 1; }
  ZEFT_DESKTOP_SECONDS=900 exec_on_virtual_display 1440x900 "$0" "$build"
fi


start_window_manager
data="$tmp/service"
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"
mkdir -p "$build/screenshots"
rm -f "$build"/screenshots/e2e-*.png

# ---------------------------------------------------------------------------
# The stand-in (test controls on), its PostgreSQL reached with psql.
coproc SERVICE { exec "$root/standin/bin/standin" up --data "$data" --test-controls 2>>"$tmp/service.err"; }
service_pid=$SERVICE_PID
remember_pid "$service_pid"
exec {from_service}<&"${SERVICE[0]}" {to_service}>&"${SERVICE[1]}"
eval "exec ${SERVICE[0]}<&- ${SERVICE[1]}>&-"
line=""
read -r -t 180 line <&"$from_service"
url="$(sed -n 's|^{"url":"\(http://127\.0\.0\.1:[0-9]*\)"}$|\1|p' <<<"$line")"
[[ -n "$url" ]] || { cat "$tmp/service.err"; fail_now "the stand-in did not start"; }
password="$(cat "$data/demo-password")"
pg_port="$(sed -n 4p "$data/postgres/postmaster.pid")"
sql() { PGPASSWORD="$(cat "$data/superuser-password")" psql -h 127.0.0.1 -p "$pg_port" -U standin -d postgres -XAtq -c "$1"; }
shop_name="$(sql "SELECT s.name FROM api.shops s JOIN api.users u ON u.shop_id = s.id WHERE u.email = 'demo@zeft.local'")"
[[ -n "$shop_name" ]] || fail_now "the demo user has no shop in the stand-in"
control() { curl -fsS -X POST -H 'content-type: application/json' --data "$2" "$url/__test/$1"; }

# ---------------------------------------------------------------------------
# The listener: every connection's bytes, kept in listener/conn-<n> once the sender closes.
mkdir -p "$tmp/listener"
python3 - "$tmp/listener" <<'PY' &
import os, socket, sys, threading
out = sys.argv[1]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
with open(os.path.join(out, "port.tmp"), "w") as f:
    f.write(f"{listener.getsockname()[1]}\n")
os.rename(os.path.join(out, "port.tmp"), os.path.join(out, "port"))
def keep(conn, n):
    data = bytearray()
    conn.settimeout(120)
    try:
        while chunk := conn.recv(65536):
            data.extend(chunk)
    finally:
        conn.close()
        with open(os.path.join(out, f"conn-{n}.tmp"), "wb") as f:
            f.write(data)
        os.rename(os.path.join(out, f"conn-{n}.tmp"), os.path.join(out, f"conn-{n}"))
n = 0
while True:
    conn, _ = listener.accept()
    n += 1
    threading.Thread(target=keep, args=(conn, n), daemon=True).start()
PY
remember_pid $!
for i in $(seq 300); do [[ -f "$tmp/listener/port" ]] && break; sleep 0.1; done
[[ -f "$tmp/listener/port" ]] || fail_now "the listener did not start"
listener_port="$(cat "$tmp/listener/port")"

# ---------------------------------------------------------------------------
# The probe: one classic script with the translations of the texts it looks for.
bundle_probe "$here/shop_day_probe.ts" zeftShopDayProbe

# The foot bar's size of the five after the nest, as the first run logged it.
nested_foot() { grep -F "[webview:probe][INFO] probe nested foot " "$log" 2>/dev/null | tail -n 1 | sed 's/^.*probe nested foot //'; }

# probe_script PHASE: the probe's settings in front of its script.
probe_script() {
  local phase=$1
  node -e '
const [phase, email, password, shop, fixture, port, nestedFoot] = process.argv.slice(1);
const fs = require("fs");
process.stdout.write("var zeftShopDay = " + JSON.stringify({
  phase, email, password, wrongPassword: password + "-wrong", shopName: shop,
  fixtureName: "five panels.svg", fixtureSvg: fs.readFileSync(fixture, "utf8"),
  drawnSizeIn: [29.5, 12], blankIn: [48, 24], patternName: "Shop day panels", nestedFoot,
  listenerPort: Number(port),
}) + ";\n");' "$phase" demo@zeft.local "$password" "$shop_name" "$here/fixtures/five_panels.svg" "$listener_port" "$(nested_foot)"
  cat "$tmp/bundle/probe.js"
}

# screenshot FILE: the screen as PNG, once the window's page has been painted
# into it (a frame still blank has only the few colours of the window frame).
screenshot() {
  local i
  for i in $(seq 50); do
    xwd -root -silent | xwdtopnm >"$tmp/screen.ppm" 2>/dev/null
    (($(ppmhist -noheader "$tmp/screen.ppm" 2>/dev/null | wc -l) > 40)) && break
    sleep 0.2
  done
  pnmtopng <"$tmp/screen.ppm" >"$1" 2>/dev/null
}

# run_program PHASE: one start of the program; follows the probe to its end,
# taking the screenshots it asks for, then closes the window.
run_program() {
  local phase=$1
  probe_script "$phase" >"$tmp/probe-$phase.js"
  local from=0
  [[ -f "$log" ]] && from=$(wc -l <"$log")
  ZEFT_LOCAL_GATEWAY="$url" ZEFT_PROBE_SCRIPT="$tmp/probe-$phase.js" ZEFT_PROBE_CALLS="$tmp/calls-$phase.jsonl" "$build/tests/zeft_shell_probe" \
    {from_service}<&- {to_service}>&- >"$tmp/program-$phase.out" 2>&1 &
  local program=$!
  remember_pid $program
  local ended="" taken=() end=$((SECONDS + 60 * 8 + 30)) line
  while ((SECONDS < end)); do
    if [[ -f "$log" ]]; then
      while IFS= read -r line; do
        case "$line" in
          *"[webview:probe][INFO] probe shot "*)
            local name="${line##*probe shot }"
            [[ " ${taken[*]} " == *" $name "* ]] && continue
            screenshot "$build/screenshots/e2e-$name.png"
            taken+=("$name")
            control fault "{\"path\":\"/__probe/shot-$name\",\"status\":200,\"body\":{},\"times\":100000}" >/dev/null
            ;;
          *"[webview:probe][INFO] probe journey done"* | *"[webview:probe][INFO] probe failed at "*) ended=yes ;;
        esac
      done < <(tail -n +$((from + 1)) "$log")
    fi
    [[ -n $ended ]] && break
    kill -0 $program 2>/dev/null || break
    sleep 0.2
  done
  # What the probe said, step by step.
  tail -n +$((from + 1)) "$log" 2>/dev/null | grep -F "[webview:probe]" | sed 's/^.*probe /  probe: /' >"$tmp/said-$phase"
  cat "$tmp/said-$phase"
  [[ -n $ended ]] || bad "$phase: the probe did not finish (no 'journey done' nor 'failed at' line)"
  if grep -q "^  probe: failed at " "$tmp/said-$phase"; then
    bad "$phase: $(grep -m1 '^  probe: failed at ' "$tmp/said-$phase" | sed 's/^  probe: //')"
    screenshot "$build/screenshots/e2e-failed-$phase.png"
    echo "  the window as the probe left it: build/screenshots/e2e-failed-$phase.png"
  fi
  xdotool search --name "^ZEFT Software" windowclose 2>/dev/null || kill -TERM $program 2>/dev/null
  wait_for_exit $program 30
  local status=$?
  [[ $status -eq 124 ]] && { kill -KILL $program 2>/dev/null; bad "$phase: the program did not end after its window closed"; }
}

# The job the plot dialog sent in a run (its PlotJob, as the page handed it to
# plot_send) in $tmp/job-PHASE.json, and the digest it sent with it, the one
# its preview measured, in $tmp/digest-PHASE.
sent_job() { python3 "$here/check_layout.py" sent "$tmp/calls-$1.jsonl" "$tmp/job-$1.json" "$tmp/digest-$1" >/dev/null; }

# The listener's last connection, the bytes of the last send.
last_connection() { ls "$tmp"/listener/conn-* 2>/dev/null | sort -t- -k2 -n | tail -n 1; }

# plotc_clean PHASE: plotc's read-back check of the sent job, with the shop's
# calibration laid over the shipped driver as the program lays it, passes with
# no finding and compiles to the digest that was sent.
plotc_clean() {
  local calibration
  calibration="$(find "$XDG_DATA_HOME" -name 'generic-hpgl.calibration.toml' | head -n 1)"
  [[ -n "$calibration" ]] || { echo "no calibration record of generic-hpgl was stored"; return 1; }
  "$build/tools/plotc" simulate "$root/resources/drivers/generic-hpgl.toml" "$tmp/job-$1.json" --calibration "$calibration" >"$tmp/simulate.out" 2>&1 \
    || { cat "$tmp/simulate.out"; return 1; }
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r["passed"] and not r["findings"] and r["job"]["sha256"]==sys.argv[2] else 1)' \
    "$tmp/simulate.out" "$(cat "$tmp/digest-$1")"
}

# hp2xx_reads FILE: hp2xx converts the bytes without an ignored command or an unexpected event.
hp2xx_reads() {
  (cd "$tmp" && hp2xx -m eps -f "$tmp/job.eps" "$1" </dev/null >"$tmp/hp2xx.out" 2>&1) || return 1
  grep -Eq 'HPGL commands read: [1-9]' "$tmp/hp2xx.out" && grep -Eq 'command\(s\) ignored: +0$' "$tmp/hp2xx.out" \
    && grep -Eq 'Unexpected event\(s\): +0$' "$tmp/hp2xx.out" && test -s "$tmp/job.eps"
}

# cut_records KEY_DIGEST [EARLIER]: "<count> <statuses>" of the cut records opened for that
# stream (the record's idempotency key is the stream's SHA-256 and the send attempt), but for
# the records whose keys EARLIER lists (comma-separated): the same parts cut again can make the
# very same stream, and so the same digest.
cut_records() {
  sql "SELECT count(*) || ' ' || coalesce(string_agg(status, ','), '') FROM api.cut_jobs
       WHERE idempotency_key LIKE '$1:%' AND NOT idempotency_key = ANY (string_to_array('${2:-}', ','))"
}

said() { grep -qF -- "  probe: $2" "$tmp/said-$1"; }
step_ran() { said "$1" "step $2 done"; }

# ---------------------------------------------------------------------------
# The day.
run_program first

check "a: the sign-in page refused the wrong password with its sentence" said first "refused: "
check "a: the right password signed in" step_ran first a
for c in b-shop c-sizes; do step_ran first "${c%%-*}" && check "$c: done" said first "check $c done"; done
stopped_at="$(sed -n 's/^  probe: failed at \([a-z0-9]*\):.*/\1/p' "$tmp/said-first" | head -n 1)"
reached=yes
for s in b c d e f g; do
  [[ $s == "$stopped_at" ]] && { reached=""; continue; }
  if [[ -z $reached ]]; then
    echo "not reached $s: the probe stopped at $stopped_at"
  else
    check "$s: done" step_ran first "$s"
  fi
done
for s in b d f g; do step_ran first "$s" && check "screenshot after $s" test -s "$build/screenshots/e2e-$s.png"; done

# d: the nest as the plot dialog read it off the document: five outlines of the
# file's areas, inside the 48 × 24 in blank, none over another (0.001 in).
if step_ran first d && step_ran first f; then
  check "d: Auto Nest laid the five parts inside the blank without overlap" python3 "$here/check_layout.py" nest "$tmp/calls-first.jsonl" "$here/fixtures/five_panels.svg"
fi

# f: the listener holds exactly the bytes whose digest the dialog's preview
# measured and sent the job with; plotc and hp2xx read them.
if step_ran first f; then
  check "f: the dialog sent a job with its previewed digest" sent_job first
  digest="$(cat "$tmp/digest-first" 2>/dev/null)"
  job="$(last_connection)"
  check "f: the listener received the job" test -s "$job"
  check "f: its SHA-256 is the digest the preview measured" test "$(sha256sum <"$job" | cut -d' ' -f1)" = "$digest"
  check "f: hp2xx reads the bytes" hp2xx_reads "$job"
  check "f: plotc simulate of the same job reports no finding and the same digest" plotc_clean first
  check_equal "g: one cut record for the job's digest, finished" "$(cut_records "$digest")" "1 done"
fi

# g: after a restart the pattern reopens from the library with the same five outlines.
if step_ran first g; then
  run_program restart
  check "g: the pattern reopened from the library after a restart" step_ran restart g2
  check "g: its outlines are the five that were cut" python3 "$here/check_layout.py" same "$tmp/calls-first.jsonl" "$tmp/calls-restart.jsonl"
fi

# 3: the outbox road. The call that closes the cut record is answered with a
# dropped connection; the cut completes, the closing waits in the outbox, and
# once the fault is cleared (after a restart) it reaches the database exactly once.
if step_ran first f && step_ran first g; then
  control fault '{"path":"/rpc/finish_cut_job","drop":true,"times":100000}' >/dev/null
  earlier="$(sql "SELECT coalesce(string_agg(idempotency_key, ','), '') FROM api.cut_jobs")"
  run_program outbox
  check "3: the second cut was sent" step_ran outbox o
  check "3: the dialog sent it with its previewed digest" sent_job outbox
  second="$(cat "$tmp/digest-outbox" 2>/dev/null)"
  check "3: the listener received exactly that stream" test "$(sha256sum <"$(last_connection)" | cut -d' ' -f1)" = "$second"
  waiting="$(cut_records "$second" "$earlier")"
  check_equal "3: its record waits, opened and not closed" "$waiting" "1 started"
  [[ $waiting == "1 started" ]] || sql "SELECT '  cut record ' || idempotency_key || ' ' || status FROM api.cut_jobs ORDER BY started_at"
  control faults/clear '{}' >/dev/null
  run_program drained
  check_equal "3: after a restart the closing reached the database, once" "$(cut_records "$second" "$earlier")" "1 done"
  check_equal "3: no record was lost or doubled" "$(sql "SELECT count(*) || ' ' || count(DISTINCT idempotency_key) FROM api.cut_jobs WHERE action = 'cut'")" "2 2"
else
  echo "not reached 3 (outbox road): it needs the first day's send and save"
fi

# ---------------------------------------------------------------------------
# 4: no Error record in the program's log, no uncaught page error, no 5xx.
check "4: no Error record in the program's log" bash -c '! grep -F "][ERROR] " "$1"' _ "$log"
check "4: no uncaught page error" bash -c '! grep -F "probe page error" "$1"' _ "$log"
control log '{}' >"$tmp/requests.json" || bad "4: the stand-in's request log could not be read"
refused="$(node -e '
const entries = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).entries;
for (const e of entries) if (!e.fault && e.status !== null && e.status >= 500) console.log(`${e.status} ${e.method} ${e.path}`);
' "$tmp/requests.json")"
check "4: the stand-in refused no request with a 5xx${refused:+ ($refused)}" test -z "$refused"
# On a failure, the cut records' calls as the stand-in saw them.
((failed)) && node -e '
const entries = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).entries;
for (const e of entries) if (e.path.includes("cut_job")) console.log(`  stand-in: ${e.at} ${e.method} ${e.path} ${e.status}${e.fault ? " (fault)" : ""}`);
' "$tmp/requests.json"
check "4: the program saw the stand-in at all" bash -c 'grep -q "\"/auth/signin\"\|/auth/signin" "$1"' _ "$tmp/requests.json"

exec {to_service}>&- {from_service}<&-
wait_for_exit "$service_pid" 90
check "the stand-in stopped with status 0" test $? -eq 0
finish
