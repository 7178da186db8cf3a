# Shared pieces of the desktop tests (sourced). Each test runs itself again
# under xvfb-run and dbus-run-session, with a temporary HOME, and reports
# "N passed, N failed".
passed=0
failed=0
pids=()

ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1"; failed=$((failed + 1)); }
check() {
  local label=$1
  shift
  if "$@"; then ok "$label"; else bad "$label"; fi
}
fail_now() {
  bad "$1"
  [[ -f "${log:-}" ]] && { echo "--- log"; cat "$log"; }
  finish
}
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if ((failed)) && [[ -f "${log:-}" ]]; then echo "--- log"; cat "$log"; fi
  echo "$passed passed, $failed failed"
  ((failed == 0))
  exit $?
}
remember_pid() { pids+=("$1"); }

need_display_tools() {
  local t
  for t in xvfb-run Xvfb dbus-run-session openbox xdotool wmctrl xwininfo; do
    if ! command -v "$t" >/dev/null 2>&1; then
      echo "SKIP: $t is not installed (scripts/bootstrap installs the display test tools)"
      exit 77
    fi
  done
}

# Runs SCRIPT BUILD again inside a fresh virtual display and session bus, for
# at most ZEFT_DESKTOP_SECONDS (150 by default).
exec_on_virtual_display() {
  local screen=$1 script=$2 build=$3
  local t
  t="$(mktemp -d)"
  mkdir -p "$t/home"
  ZEFT_DESKTOP_INNER=1 NO_AT_BRIDGE=1 HOME="$t/home" XDG_DATA_HOME="$t/home/.local/share" XDG_CONFIG_HOME="$t/home/.config" \
    XDG_CACHE_HOME="$t/home/.cache" XDG_RUNTIME_DIR="$t/runtime" ZEFT_DESKTOP_TMP="$t" \
    timeout "${ZEFT_DESKTOP_SECONDS:-150}" xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp" \
    dbus-run-session -- bash "$script" "$build" 3>&1 >"$t/session.out" 2>"$t/session.err"
  local rc=$?
  [[ $rc -ne 0 ]] && { echo "--- session stderr (last lines)"; tail -n 20 "$t/session.err"; }
  # ZEFT_DESKTOP_KEEP=1 keeps the session's folder (its HOME, logs and files) to look into.
  if [[ -n "${ZEFT_DESKTOP_KEEP:-}" ]]; then echo "kept: $t"; else rm -rf "$t"; fi
  exit $rc
}

tmp="${ZEFT_DESKTOP_TMP:-}"
if [[ -n "${ZEFT_DESKTOP_INNER:-}" ]]; then
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # Results go to the caller's standard output (fd 3); what the session's
  # services print stays in the session's own file.
  exec 1>&3
fi

start_window_manager() {
  openbox >/dev/null 2>&1 &
  remember_pid $!
  local i
  for i in $(seq 50); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "openbox did not start"
}

# Prints the id of the first visible window whose name is exactly NAME.
wait_for_window() {
  local name=$1 seconds=$2 i id
  for i in $(seq $((seconds * 10))); do
    id="$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)"
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'; }

# Waits until FILE holds a line containing TEXT (a fixed string).
wait_for_line() {
  local file=$1 text=$2 seconds=$3 i
  for i in $(seq $((seconds * 10))); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits for PID to end; returns its exit status (124 when it did not end in time).
wait_for_exit() {
  local pid=$1 seconds=$2 i
  for i in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  return 124
}
