#!/usr/bin/env bash
# The `make run` line of the editor benchmark: one run of `make run` on the
# repository as it is (nothing changed since the last build), from the command
# to the window's first painted screen (the sign-in page), on its own virtual
# display, session bus and HOME. One start before it, not counted, makes the
# local service's kept data (a developer's second `make run`).
# Usage: make_run.sh
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/src/shell/tests/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  for t in python3 xwd make; do
    command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
  done
  [[ -x "$root/build/zeft" ]] || { echo "make_run: $root/build/zeft is not built"; exit 1; }
  ZEFT_DESKTOP_SECONDS=600 exec_on_virtual_display 1440x900 "$0" "$root"
fi

python3 "$here/first_paint.py" --command "make run" "$ZEFT_DESKTOP_TMP/make-run.log" make -C "$root" run
