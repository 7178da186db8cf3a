#!/usr/bin/env bash
# The start-up line of the editor benchmark: the real program (BUILD_DIR/zeft)
# started RUNS times (default 5) on its own virtual display with a session bus
# and a temporary HOME, as the desktop tests start it; first_paint.py times
# each start.  Usage: startup.sh BUILD_DIR [RUNS]
set -uo pipefail
build="$(cd "${1:?usage: startup.sh BUILD_DIR [RUNS]}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../src/shell/tests/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  for t in python3 xwd; do
    command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
  done
  [[ -x "$build/zeft" ]] || { echo "startup: $build/zeft is not built"; exit 1; }
  # exec_on_virtual_display runs this script again with the build folder and exits.
  ZEFT_STARTUP_RUNS="$runs" ZEFT_DESKTOP_SECONDS=$((60 + runs * 60)) exec_on_virtual_display 1440x900 "$0" "$build"
fi

log="$XDG_DATA_HOME/app.zeft.cutter/logs/ZEFT Software.log"
python3 "$here/first_paint.py" "$build/zeft" "${ZEFT_STARTUP_RUNS:-5}" "$log"
