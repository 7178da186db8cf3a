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
# check_equal LABEL ACTUAL EXPECTED: like check, and a failure says what came instead.
check_equal() {
  if [[ $2 == "$3" ]]; then ok "$1"; else bad "$1 (got '$2', expected '$3')"; fi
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

desktop_lib_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"

# Outside the session, for a test whose page script is bundled from a probe
# entry under ui/: skips unless the display tools, python3, node and TOOL...
# are installed, fails without the UI's npm packages, then runs SCRIPT BUILD
# again on a 1280x800 virtual display.
probe_test_on_display() {
  local script=$1 build=$2 t
  shift 2
  need_display_tools
  for t in python3 node "$@"; do
    command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
  done
  [[ -d "$desktop_lib_root/ui/node_modules/vite" ]] || { echo "FAIL: ui/node_modules is missing (run scripts/bootstrap)"; exit 1; }
  exec_on_virtual_display 1280x800 "$script" "$build"
}

# The page script of a probe: ENTRY (a file under ui/) bundled as one classic
# script into $tmp/bundle/probe.js, its global named NAME, with the user
# interface's own configuration (its JSX transform) and the libraries'
# references to process.env.NODE_ENV settled at build time. Stops the test
# when it does not bundle, and checks that no bare process.env is left (a
# guarded look, as in `typeof process !== "undefined" && process.env`, is harmless).
bundle_probe() {
  (cd "$desktop_lib_root/ui" && OUT="$tmp/bundle" ENTRY="$1" NAME="$2" node --input-type=module -e '
import { build } from "vite";
await build({
  configFile: "vite.config.ts",
  root: process.cwd(),
  publicDir: false,
  logLevel: "error",
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    outDir: process.env.OUT,
    emptyOutDir: true,
    minify: false,
    lib: { entry: process.env.ENTRY, formats: ["iife"], name: process.env.NAME, fileName: () => "probe.js" },
  },
});
') >"$tmp/bundle.log" 2>&1 || { cat "$tmp/bundle.log"; fail_now "the probe entry did not bundle"; }
  check "the bundle leaves no bare process.env behind" bash -c '! grep "process\.env" "$1" | grep -qv "typeof process"' _ "$tmp/bundle/probe.js"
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

# Runs COMMAND every tenth of a second until it succeeds; fails after SECONDS.
wait_until() {
  local seconds=$1 i
  shift
  for i in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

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
