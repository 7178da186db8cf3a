#!/usr/bin/env bash
# A real send from the page: the plot bridge (bundled from
# ui/cutting/testing/plotSendProbe.ts) proves the standard HP-GL driver with the
# calibration figure, previews a job of 16 to 24 KiB inside the program's window
# and sends it to a loopback listener. The
# progress events reach the page at 0, at each 8 KiB and at the end, for the
# job the preview named; the listener holds exactly the job's bytes; a send to
# a closed port is refused as unreachable and logged as a refusal.
# Usage: plot_send.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: plot_send.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/src/shell/tests/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  probe_test_on_display "$0" "$build"
fi

log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

bundle_probe "$root/ui/cutting/testing/plotSendProbe.ts" zeftPlotSendProbe
files=("$tmp"/bundle/*)
check "the bundle is one file" test "${#files[@]}" -eq 1

# The listener: takes two connections (the calibration figure, then the job)
# and keeps every byte of each until the sender closes.
python3 - "$tmp" <<'PY' &
import socket, sys, os
tmp = sys.argv[1]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
closed = socket.socket()
closed.bind(("127.0.0.1", 0))
closed_port = closed.getsockname()[1]
closed.close()  # nothing listens there any more
with open(os.path.join(tmp, "ports.tmp"), "w") as f:
    f.write(f"{listener.getsockname()[1]} {closed_port}\n")
os.rename(os.path.join(tmp, "ports.tmp"), os.path.join(tmp, "ports"))
listener.settimeout(90)
for name in ("calibration", "received"):
    conn, _ = listener.accept()
    conn.settimeout(30)
    data = bytearray()
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            break
        data.extend(chunk)
    conn.close()
    with open(os.path.join(tmp, name + ".tmp"), "wb") as f:
        f.write(data)
    os.rename(os.path.join(tmp, name + ".tmp"), os.path.join(tmp, name))
PY
remember_pid $!
for i in $(seq 600); do [[ -f "$tmp/ports" ]] && break; sleep 0.1; done
[[ -f "$tmp/ports" ]] || fail_now "the listener did not start"
read -r port closed_port <"$tmp/ports"
{ echo "var zeftProbeConfig = { port: $port, closedPort: $closed_port };"; cat "$tmp/bundle/probe.js"; } >"$tmp/probe.js"

ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" >"$tmp/probe.out" 2>&1 &
remember_pid $!

wait_for_line "$log" 'probe done' 90 || fail_now "the probe did not finish"
grep -qF 'probe stopped' "$log" && fail_now "the probe stopped early"
for i in $(seq 600); do [[ -f "$tmp/received" ]] && break; sleep 0.1; done

# One logged line's fields, as JSON (the text after the message).
fields() { grep -F "[webview][INFO] $1 {" "$log" | head -n 1 | sed -e "s/^.*\] $1 //"; }
preview="$(fields "probe preview")"
progress="$(fields "probe progress")"
closed="$(fields "probe closed port")"
sent="$(fields "probe sent")"

python3 - "$tmp/received" "$preview" "$progress" "$sent" "$closed" >"$tmp/checks.out" 2>&1 <<'PY'
import hashlib, json, sys
received_path, preview, progress, sent, closed = sys.argv[1:6]
ok = True
def check(label, cond, detail=""):
    global ok
    print(("ok   " if cond else "FAIL ") + label + ("" if cond else f": {detail}"))
    ok = ok and cond
preview = json.loads(preview or "{}")
events = json.loads(progress or "{}").get("events", [])
sent = json.loads(sent or "{}")
closed = json.loads(closed or "{}")
T = preview.get("bytes", 0)
check("the job's stream is more than 16 KiB and at most 24 KiB", 16 * 1024 < T <= 24 * 1024, T)
try:
    data = open(received_path, "rb").read()
except OSError:
    data = b""
check("the listener holds exactly the job's bytes", len(data) == T and hashlib.sha256(data).hexdigest() == preview.get("sha256"),
      f"{len(data)} bytes")
check("the send reports every byte written", sent.get("bytesWritten") == T and sent.get("delivery") == "written", sent)
check("progress at 0, 8192, 16384 and twice at the end",
      [e.get("sent") for e in events] == [0, 8192, 16384, T, T], [e.get("sent") for e in events])
check("every progress event names the previewed job and its size",
      bool(events) and all(e.get("job") == preview.get("sha256") and e.get("total") == T for e in events), events)
check("a closed port is a PlotFailure ZEFT_PLOT_DEVICE_UNREACHABLE",
      closed.get("name") == "PlotFailure" and closed.get("code") == "ZEFT_PLOT_DEVICE_UNREACHABLE", closed)
PY
[[ $? -eq 0 ]] || bad "the checks of the send did not run"
while IFS= read -r line; do
  case "$line" in
    "ok   "*) ok "${line#ok   }" ;;
    "FAIL "*) bad "${line#FAIL }" ;;
    *) echo "$line" ;;
  esac
done <"$tmp/checks.out"

expect() { grep -qF -- "$2" "$log" && ok "$1" || bad "$1: no line with: $2"; }
check "the calibration figure arrived first" test -s "$tmp/calibration"
expect "the send is logged with its device kind" '[webview][INFO] plot_send → {"contours":'
expect "the closed port is logged as a refusal" '[webview][WARN] plot_send ← refused {"ms":'
check "the refusal names the code" grep -qF '"code":"ZEFT_PLOT_DEVICE_UNREACHABLE"' "$log"
finish
