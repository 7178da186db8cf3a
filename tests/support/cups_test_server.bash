# A private CUPS scheduler for the desktop tests (sourced), configured as
# src/transport/print/cups_test_server.hpp configures it: its own folder under
# /tmp, reached through its own local socket, no browsing, no web interface.
#
#   cups_test_server_start   starts it and exports CUPS_SERVER (and clears
#                            LPDEST and PRINTER), so the program and the print
#                            tools started after it use this scheduler only;
#                            returns non-zero when it does not come up
#   cups_test_server_stop    stops it and removes its folder
#
# For a desktop test (src/shell/tests/desktop_lib.bash) whose probe page works
# against the scheduler:
#   cups_probe_test_start SCRIPT BUILD ENTRY NAME
#                            outside the session: skips unless the
#                            scheduler's tools are installed and this is root,
#                            then runs SCRIPT BUILD again on a virtual display
#                            (probe_test_on_display); inside: bundles the
#                            probe ENTRY with the global NAME (bundle_probe)
#                            and starts the scheduler, or stops the test
#   cups_probe_test_stop     stops the scheduler and ends the test
#
# The scheduler is started through setpriv --pdeathsig, so it also dies with
# the shell that started it.
cups_test_dir=""
cups_test_pid=""

cups_test_server_start() {
  local d sub
  command -v cupsd >/dev/null 2>&1 || { echo "cupsd is not installed"; return 1; }
  getent passwd lp >/dev/null && getent group lp >/dev/null || { echo "there is no user or group lp"; return 1; }
  d="$(mktemp -d /tmp/zeft-cups-XXXXXX)" || return 1
  cups_test_dir=$d
  chmod 755 "$d"
  for sub in run spool spool/tmp cache state log home ppd; do mkdir -p "$d/$sub"; done
  chown lp:lp "$d/spool" "$d/spool/tmp" "$d/cache" "$d/state" || return 1
  cat >"$d/cupsd.conf" <<CONF
Listen $d/run/cups.sock
Browsing Off
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  cat >"$d/cups-files.conf" <<CONF
ServerRoot $d
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
Printcap $d/printcap
FileDevice Yes
User lp
Group lp
SystemGroup root
CONF
  export CUPS_SERVER="$d/run/cups.sock"
  unset LPDEST PRINTER
  setpriv --pdeathsig KILL /usr/sbin/cupsd -f -c "$d/cupsd.conf" -s "$d/cups-files.conf" </dev/null >"$d/log/cupsd.out" 2>&1 &
  cups_test_pid=$!
  local i
  for i in $(seq 1200); do
    if timeout 5 lpstat -r 2>/dev/null | grep -q "scheduler is running"; then return 0; fi
    kill -0 "$cups_test_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the scheduler did not come up"
  cat "$d/log/error_log" "$d/log/cupsd.out" 2>/dev/null | tail -n 20
  return 1
}

cups_test_server_stop() {
  if [[ -n "$cups_test_pid" ]]; then
    kill "$cups_test_pid" 2>/dev/null
    wait "$cups_test_pid" 2>/dev/null
    cups_test_pid=""
  fi
  [[ -n "$cups_test_dir" ]] && rm -rf "$cups_test_dir"
  cups_test_dir=""
}

cups_probe_test_start() {
  local script=$1 build=$2 entry=$3 name=$4 t
  if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
    for t in cupsd lpadmin lpstat setpriv; do
      command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
    done
    [[ $(id -u) -eq 0 ]] || { echo "SKIP: the private CUPS scheduler needs root (it runs its spool as lp)"; exit 77; }
    probe_test_on_display "$script" "$build"
  fi
  bundle_probe "$entry" "$name"
  cups_test_server_start >"$tmp/cups.out" 2>&1 || { cat "$tmp/cups.out"; fail_now "the private CUPS scheduler did not start"; }
  ok "the private CUPS scheduler runs at $CUPS_SERVER"
}

cups_probe_test_stop() {
  cups_test_server_stop
  finish
}
