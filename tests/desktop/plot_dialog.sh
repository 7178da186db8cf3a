#!/usr/bin/env bash
# A cut from the Cutting dialog in the real program: the page script (bundled
# from ui/cutting/testing/plotDialogProbe.tsx) proves the standard HP-GL driver
# on a loopback TCP listener, then cuts a small drawing from the dialog to a
# machine on that listener and to one on the raw socket queue "Cutter_B" of a
# private CUPS scheduler, which points at a second listener. Each listener
# holds exactly the stream the progress events named, the note reached 100 %,
# and the recording stand-in of the service took one open and one "done" close
# per cut.
# Usage: plot_dialog.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: plot_dialog.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/src/shell/tests/desktop_lib.bash"
source "$root/tests/support/cups_test_server.bash"

# Bundling, the scheduler and two cuts take longer than the default session.
export ZEFT_DESKTOP_SECONDS="${ZEFT_DESKTOP_SECONDS:-210}"
cups_probe_test_start "$0" "$build" "$root/ui/cutting/testing/plotDialogProbe.tsx" zeftPlotDialogProbe
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

# Two listeners: "tcp" (the calibration figure, then the dialog's job) and
# "cups" (the job through the queue). Each connection's bytes are kept in
# DIR/NAME-N once the sender closes.
python3 - "$tmp" <<'PY' &
import os, socket, sys, threading
tmp = sys.argv[1]
def serve(name, listener):
    listener.settimeout(150)
    n = 0
    try:
        while True:
            conn, _ = listener.accept()
            conn.settimeout(60)
            data = bytearray()
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data.extend(chunk)
            conn.close()
            path = os.path.join(tmp, f"{name}-{n}")
            with open(path + ".tmp", "wb") as f:
                f.write(data)
            os.rename(path + ".tmp", path)
            n += 1
    except OSError:
        pass
ports = []
threads = []
for name in ("tcp", "cups"):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    ports.append(listener.getsockname()[1])
    threads.append(threading.Thread(target=serve, args=(name, listener), daemon=True))
with open(os.path.join(tmp, "ports.tmp"), "w") as f:
    f.write(f"{ports[0]} {ports[1]}\n")
os.rename(os.path.join(tmp, "ports.tmp"), os.path.join(tmp, "ports"))
for t in threads:
    t.start()
for t in threads:
    t.join()
PY
remember_pid $!
for i in $(seq 600); do [[ -f "$tmp/ports" ]] && break; sleep 0.1; done
[[ -f "$tmp/ports" ]] || { bad "the listeners did not start"; cups_probe_test_stop; }
read -r tcp_port cups_port <"$tmp/ports"

lpadmin -p Cutter_B -E -v "socket://127.0.0.1:$cups_port" >"$tmp/lpadmin.out" 2>&1
check "lpadmin adds the queue Cutter_B" test $? -eq 0

{ echo "var zeftProbeConfig = { port: $tcp_port, queue: \"Cutter_B\", queueDetail: \"socket://127.0.0.1:$cups_port\" };"; cat "$tmp/bundle/probe.js"; } >"$tmp/probe.js"
ZEFT_PROBE_SCRIPT="$tmp/probe.js" "$build/tests/zeft_shell_probe" >"$tmp/probe.out" 2>&1 &
remember_pid $!

wait_for_line "$log" 'probe done' 150 || { grep -E 'probe|ERROR|WARN' "$log" | tail -n 30; bad "the probe did not finish"; cups_probe_test_stop; }
for i in $(seq 600); do [[ -f "$tmp/tcp-1" && -f "$tmp/cups-0" ]] && break; sleep 0.1; done

# One logged line's fields, as JSON (the text after the message), by its label.
fields() { grep -F "[webview][INFO] $1 {" "$log" | grep -F "$2" | head -n 1 | sed -e "s/^.*\] $1 //"; }
python3 - "$tmp" "$(fields "probe cut" '"label":"tcp"')" "$(fields "probe cut" '"label":"queue"')" "$(fields "probe service" calls)" \
  >"$tmp/checks.out" 2>&1 <<'PY'
import hashlib, json, os, sys
tmp, tcp, queue, service = sys.argv[1:5]
ok = True
def check(label, cond, detail=""):
    global ok
    print(("ok   " if cond else "FAIL ") + label + ("" if cond else f": {detail}"))
    ok = ok and cond
def digest(name):
    try:
        return hashlib.sha256(open(os.path.join(tmp, name), "rb").read()).hexdigest()
    except OSError:
        return None
for label, cut, received in (("TCP", tcp, "tcp-1"), ("CUPS queue", queue, "cups-0")):
    cut = json.loads(cut or "{}")
    check(f"{label}: the dialog reached the sent state", cut.get("outcome") is None and bool(cut), cut)
    check(f"{label}: the listener holds exactly the previewed stream", bool(cut.get("job")) and digest(received) == cut.get("job"),
          (digest(received), cut.get("job")))
    check(f"{label}: the note reached 100 %", cut.get("note") == "Отправка на плоттер… 100 %", cut.get("note"))
calls = [c for c in json.loads(service or "{}").get("calls", []) if c[0] in ("/rpc/start_cut_job", "/rpc/finish_cut_job")]
check("the service took one open and one done close per cut",
      calls == [["/rpc/start_cut_job", None], ["/rpc/finish_cut_job", "done"]] * 2, calls)
PY
[[ $? -eq 0 ]] || bad "the checks of the cuts did not run"
while IFS= read -r line; do
  case "$line" in
    "ok   "*) ok "${line#ok   }" ;;
    "FAIL "*) bad "${line#FAIL }" ;;
    *) echo "$line" ;;
  esac
done <"$tmp/checks.out"
check "the calibration figure arrived first" test -s "$tmp/tcp-0"
cups_probe_test_stop
