#!/usr/bin/env bash
# The Cutting devices dialog over the real plot commands and a private CUPS
# scheduler: the page script (bundled from ui/cutting/testing/devicesProbe.tsx)
# opens the dialog with no machine set up; the test then adds the raw socket
# queue "Cutter_A" to a loopback listener with lpadmin, and within a few
# seconds the dialog's port watch sets a machine up on it by itself and says
# so; the probe presses the machine's "Remove" and no machine is left.
# Usage: devices_dialog.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: devices_dialog.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/src/shell/tests/desktop_lib.bash"
source "$root/tests/support/cups_test_server.bash"

cups_probe_test_start "$0" "$build" "$root/ui/cutting/testing/devicesProbe.tsx" zeftDevicesProbe
log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"

# The listener the queue points at: takes connections and keeps nothing.
python3 - "$tmp" <<'PY' &
import os, socket, sys
tmp = sys.argv[1]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
with open(os.path.join(tmp, "port.tmp"), "w") as f:
    f.write(f"{listener.getsockname()[1]}\n")
os.rename(os.path.join(tmp, "port.tmp"), os.path.join(tmp, "port"))
listener.settimeout(120)
try:
    while True:
        conn, _ = listener.accept()
        while conn.recv(65536):
            pass
        conn.close()
except OSError:
    pass
PY
remember_pid $!
for i in $(seq 600); do [[ -f "$tmp/port" ]] && break; sleep 0.1; done
[[ -f "$tmp/port" ]] || { bad "the listener did not start"; cups_probe_test_stop; }
read -r port <"$tmp/port"

ZEFT_PROBE_SCRIPT="$tmp/bundle/probe.js" "$build/tests/zeft_shell_probe" >"$tmp/probe.out" 2>&1 &
remember_pid $!

wait_for_line "$log" 'probe opening {"machines":0}' 60 || { bad "the probe did not open the dialog with no machine"; cups_probe_test_stop; }
# The dialog reads the ports once when it opens and once for its watch's first
# pass, which only remembers them; the queue must come after both.
opened=$(grep -nF 'probe opening' "$log" | head -n 1 | cut -d: -f1)
reads() { tail -n +"$opened" "$log" | grep -cF 'plot_devices ← ok'; }
for i in $(seq 300); do (($(reads) >= 2)) && break; sleep 0.1; done
(($(reads) >= 2)) || { bad "the dialog did not read the ports"; cups_probe_test_stop; }
check "no machine was set up before the queue existed" bash -c '! grep -qF "probe machines {\"queues\":[\"" "$1"' _ "$log"

lpadmin -p Cutter_A -E -v "socket://127.0.0.1:$port" >"$tmp/lpadmin.out" 2>&1
check "lpadmin adds the queue Cutter_A" test $? -eq 0
check "the scheduler lists it" bash -c 'lpstat -v 2>/dev/null | grep -qF "device for Cutter_A: socket://127.0.0.1:$1"' _ "$port"

wait_for_line "$log" 'probe machines {"queues":["Cutter_A"]}' 15 && ok "within a few seconds a machine is set up on Cutter_A" \
  || bad "no machine was set up on Cutter_A"
expect() { grep -qF -- "$2" "$log" && ok "$1" || bad "$1: no line with: $2"; }
# The notice: "“Cutter_A” was connected on its own — this port appeared while
# you were adding it." and "Cut the test figure below to prove the blade moves.", as shown.
wait_for_line "$log" \
  'probe notice {"text":"«Cutter_A» подключён сам — этот порт появился, пока вы добавляли плоттер. Вырежьте тестовую фигуру ниже, чтобы убедиться, что нож движется."}' 10 \
  && ok "the dialog says it connected on its own, and why" || bad "the dialog did not say it connected on its own, and why"
wait_for_line "$log" 'probe done' 15 || bad "the probe did not press Remove"
expect "after Remove no machine is left" 'probe machines {"queues":[]}'
expect "and the probe saw none" 'probe done {"machines":0}'
cups_probe_test_stop
