#!/usr/bin/env bash
# What the program keeps on the computer is the user's alone. Under umask 022
# (what most accounts have) the program starts twice on a virtual display:
# first with fresh folders, its page storing a session in the web view's local
# storage; then after every folder and file was opened to others (as an older
# version left them), with a link to a file outside and, as root, a file of
# another account inside. After each start the data folder, the web view's
# storage, the cache and the logs are 0700, no file below them is readable by
# group or others, and what is not the user's (the file behind the link, the
# other account's file) is left as it was.  Usage: desktop_private_files.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: desktop_private_files.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_lib.bash"

if [[ -z "${ZEFT_DESKTOP_INNER:-}" ]]; then
  need_display_tools
  ZEFT_DESKTOP_SECONDS=240 exec_on_virtual_display 1440x900 "$0" "$build"
fi

umask 022
start_window_manager
data="$XDG_DATA_HOME/app.zeft.cutter"
cache="$HOME/.cache/app.zeft.cutter"
log="$data/logs/ZEFT Software.log"

# Starts the program, its page storing a session whose refresh token is new to
# this run; waits until the web view (in its own process, later) has written it
# to the disk, then closes the window.
run_once() {
  local name=$1 secret="$1-refresh-token-$RANDOM$RANDOM"
  cat >"$tmp/probe-$name.js" <<JS
(async function () {
  const bridge = window.__zeftBridge;
  localStorage.setItem("zeft.gateway.session", JSON.stringify({ access_token: "a.b.c", refresh_token: "$secret", expires_at: 1 }));
  await bridge.invoke("log|log", { level: 3, message: "probe stored the session of $name", location: "probe" });
})();
JS
  ZEFT_PROBE_SCRIPT="$tmp/probe-$name.js" "$build/tests/zeft_shell_probe" >/dev/null 2>"$tmp/$name.err" &
  local program=$!
  remember_pid $program
  wait_for_line "$log" "[webview:probe][INFO] probe stored the session of $name" 60 || fail_now "$name: the page did not store the session"
  local i stored=""
  for i in $(seq 300); do
    # The local storage keeps its values as UTF-16 text.
    stored="$(grep -rlaP -- "$(sed 's/./&\\x00/g' <<<"$secret")" "$data/webview" 2>/dev/null | head -n 1)"
    [[ -n $stored ]] && break
    sleep 0.1
  done
  [[ -n $stored ]] && ok "$name: the web view wrote the session to ${stored#"$data/"}" || bad "$name: the session never reached the disk"
  wmctrl -c "ZEFT Software"
  wait_for_exit $program 20
  check "$name: the program ended with status 0" test $? -eq 0
}

# Every folder and file below the program's folders that is the user's and open to group or others.
open_to_others() { find "$data" "$cache" -user "$(id -u)" \( -type d -o -type f \) -perm /077 -printf '%m %p\n' 2>&1; }

check_private() {
  local name=$1 folder
  for folder in "$data" "$data/webview" "$data/logs" "$cache"; do
    check_equal "$name: ${folder#"$HOME/"} is 0700" "$(stat -c %a "$folder" 2>&1)" 700
  done
  check_equal "$name: the log is 0600" "$(stat -c %a "$log")" 600
  check_equal "$name: nothing below is open to group or others" "$(open_to_others)" ""
}

run_once first
check_private first

# As an older version left them: every folder 0755, every file 0644.
chmod -R go+rX "$data" "$cache"
echo "kept elsewhere" >"$tmp/outside.txt"
chmod 644 "$tmp/outside.txt"
ln -s "$tmp/outside.txt" "$data/link-to-outside"
mkdir -p "$data/drivers" && echo 'id = "old"' >"$data/drivers/old.toml" && chmod 644 "$data/drivers/old.toml"
if [[ $(id -u) == 0 ]]; then
  echo "not the user's" >"$data/someone-else.txt"
  chmod 644 "$data/someone-else.txt"
  chown 65534:65534 "$data/someone-else.txt"
fi
check "the folders were opened for the second start" test -n "$(open_to_others)"

run_once second
check_private second
check_equal "the file behind a link is left as it was" "$(stat -c %a "$tmp/outside.txt")" 644
if [[ $(id -u) == 0 ]]; then
  check_equal "another account's file is left as it was" "$(stat -c '%a %u' "$data/someone-else.txt")" "644 65534"
fi

finish
