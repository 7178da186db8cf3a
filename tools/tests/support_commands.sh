#!/usr/bin/env bash
# The support, diagnostics, billing and remembered-login commands from outside,
# through zeft-invoke, with a recording xdg-open on PATH. The keychain cases run
# against gnome-keyring on a private session bus that this script starts (and
# a temporary HOME), never against the user's own keyring.
# Usage: support_commands.sh BUILD_DIR
set -uo pipefail

if [[ "${1:-}" == "--inside-bus" ]]; then inside=1; shift; else inside=0; fi
build="$(cd "${1:?usage: support_commands.sh BUILD_DIR}" && pwd)"
bin="$build/tools/zeft-invoke"
[[ -x "$bin" ]] || { echo "FAIL: $bin is not built"; exit 1; }
app_id="$(sed -n 's/.*app_identifier = "\(.*\)";/\1/p' "$build/generated/config/build_settings.hpp")"
billing_host="$(sed -n 's/.*billing_host = "\(.*\)";/\1/p' "$build/generated/config/build_settings.hpp")"

failures=0
passed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# expect LABEL EXIT STDOUT -- COMMAND...: exit status and the whole of stdout; stderr must stay empty.
expect() {
  local label=$1 want_rc=$2 want_out=$3
  shift 4
  local out rc err
  out="$("$@" 2>"$work/stderr")"
  rc=$?
  err="$(cat "$work/stderr")"
  if [[ $rc -ne $want_rc || "$out" != "$want_out" || -n "$err" ]]; then
    fail "$label"; echo "  exit $rc (want $want_rc)"; echo "  got:  $out"; echo "  want: $want_out"
    [[ -n "$err" ]] && echo "  stderr: $err"
    return 1
  fi
  ok "$label"
}

# ---------------------------------------------------------------- keychain
if [[ $inside -eq 1 ]]; then
  work="$(mktemp -d)"
  export HOME="$work/home" XDG_DATA_HOME="$work/data"
  mkdir -p "$HOME"
  printf 'keyring-test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring_pid=$!
  trap 'kill "$keyring_pid" 2>/dev/null; wait "$keyring_pid" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 1200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.05
  done
  nothing='{"supported":true,"email":null,"password":null}'
  expect "load with nothing stored" 0 "$nothing" -- "$bin" credentials_load
  expect "save" 0 null -- "$bin" credentials_save '{"email":"a@b.example","password":"first-pw"}'
  expect "load after save" 0 '{"supported":true,"email":"a@b.example","password":"first-pw"}' -- "$bin" credentials_load
  expect "overwrite with quotes and non-ASCII" 0 null -- "$bin" credentials_save \
    '{"email":" Мастер@Цех.example ","password":"q\"u\\\\o/te ключ✓"}'
  expect "load the second pair exactly" 0 \
    '{"supported":true,"email":" Мастер@Цех.example ","password":"q\"u\\\\o/te ключ✓"}' -- "$bin" credentials_load
  stored="$(secret-tool lookup service "$app_id" account remembered-login)"
  [[ "$stored" == '[" Мастер@Цех.example ","q\"u\\\\o/te ключ✓"]' ]] && ok "one item holding the compact array" \
    || fail "stored secret is $stored"
  [[ "$(secret-tool search --all service "$app_id" account remembered-login 2>/dev/null | grep -c '^\[')" == 1 ]] \
    && ok "saving twice leaves one item" || fail "more than one item after two saves"
  if grep -rqF "ключ" "$XDG_DATA_HOME" || grep -rqF "first-pw" "$XDG_DATA_HOME"; then
    fail "a password reached a file under the data folder (log)"
  else
    ok "no password in the log or data files"
  fi
  expect "save refuses a missing password" 1 \
    '"invalid args `password` for command `credentials_save`: command credentials_save missing required key password"' \
    -- "$bin" credentials_save '{"email":"x"}'
  expect "clear" 0 null -- "$bin" credentials_clear
  expect "load after clear" 0 "$nothing" -- "$bin" credentials_load
  expect "clear again (nothing stored) is success" 0 null -- "$bin" credentials_clear
  for bad in '["a","b","c"]' '"single"' '{"email":"a","password":"b"}' '["a",5]' 'not json'; do
    printf '%s' "$bad" | secret-tool store --label=test service "$app_id" account remembered-login
    expect "load of a stored $bad" 0 "$nothing" -- "$bin" credentials_load
  done
  printf '%s' ' [ "e@x" , "p" ] ' | secret-tool store --label=test service "$app_id" account remembered-login
  expect "load of a stored array with blanks" 0 '{"supported":true,"email":"e@x","password":"p"}' -- "$bin" credentials_load
  expect "clear at the end" 0 null -- "$bin" credentials_clear
  echo "$passed passed, $failures failed"
  [[ $failures -eq 0 ]]
  exit
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$work/bin"
unset DISPLAY WAYLAND_DISPLAY
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
exec >/dev/null 2>&1
for a in "\$@"; do printf '%s\n' "\$a"; done >> "$work/opened"
STUB
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# opened N: waits until N addresses were recorded, then prints the last one.
opened() {
  for _ in $(seq 3000); do
    [[ -f "$work/opened" && $(wc -l <"$work/opened") -ge $1 ]] && break
    sleep 0.02
  done
  tail -n 1 "$work/opened" 2>/dev/null
}
count=0

# ---------------------------------------------------------------- vendor pages and AnyDesk
for id in graphtec roland summa mimaki gcc; do
  expect "open_vendor_page $id" 0 null -- "$bin" open_vendor_page "{\"id\":\"$id\"}" || continue
  count=$((count + 1))
  page="$(opened $count)"
  [[ "$page" == https://* ]] && ok "page of $id handed to xdg-open ($page)" || fail "no page recorded for $id"
done
for id in Graphtec ' summa' skycut ''; do
  expect "open_vendor_page '$id' is not found" 1 "\"ZEFT_NOT_FOUND: no driver page for \\\"$id\\\"\"" \
    -- "$bin" open_vendor_page "{\"id\":\"$id\"}"
done
expect "open_anydesk" 0 null -- "$bin" open_anydesk && count=$((count + 1))
[[ "$(opened $count)" == https://*/ru/* ]] && ok "AnyDesk page handed to xdg-open" || fail "AnyDesk page not recorded"
expect "remote_support_start" 1 '"ZEFT_UNAVAILABLE: built-in remote access is Windows only"' -- "$bin" remote_support_start
expect "remote_support_start again" 1 '"ZEFT_UNAVAILABLE: built-in remote access is Windows only"' -- "$bin" remote_support_start

log="$XDG_DATA_HOME/$app_id/logs/ZEFT Software.log"
grep -q '\[zeft_cutter_lib::support\]\[INFO\] opened the driver page for mimaki$' "$log" && ok "vendor page logged" \
  || fail "vendor page not logged"
grep -q '\[zeft_cutter_lib::support\]\[INFO\] opened the AnyDesk download page$' "$log" && ok "AnyDesk logged" \
  || fail "AnyDesk not logged"

# ---------------------------------------------------------------- billing
bad() { expect "open_billing_url $1" 1 "\"ZEFT_BAD_INPUT: $2\"" -- "$bin" open_billing_url "{\"url\":\"$1\"}"; }
bad 'not a url' 'that is not a URL'
bad "https://$billing_host\\\\@evil.example/" 'that is not a URL'
bad "http://user:pw@$billing_host:8443/" 'only https pages can be opened'
bad "https://user:pw@evil.example:8443/" 'a payment page carries no credentials'
bad "https://user:@$billing_host/" 'a payment page carries no credentials'
bad "https://$billing_host:8443/" 'a payment page is on the standard port'
bad "https:///checkout" 'that URL names no host'
bad "https://EVIL.example/" "evil.example is not the ЮKassa payment page; this can only open $billing_host"
before=$count
expect "open_billing_url on the checkout host, port 443 written out" 0 null \
  -- "$bin" open_billing_url "{\"url\":\"https://${billing_host^^}:443/checkout?orderId=tok\"}" && count=$((count + 1))
[[ "$(opened $count)" == "https://$billing_host/checkout?orderId=tok" ]] && ok "the checked address was opened" \
  || fail "billing opened $(opened $count)"
[[ $((count - before)) -eq 1 && $(wc -l <"$work/opened") -eq $count ]] && ok "refused addresses opened nothing" \
  || fail "refused billing addresses reached xdg-open"
grep -q "\[zeft_cutter_lib::billing\]\[INFO\] opened billing page at $billing_host\$" "$log" && ok "billing logged by host" \
  || fail "billing log line"
grep -q 'orderId=tok' "$log" && fail "the billing token reached the log" || ok "no billing token in the log"

# ---------------------------------------------------------------- browser missing
expect "open_anydesk without xdg-open" 1 '"ZEFT_INTERNAL: could not open a browser (No such file or directory)"' \
  -- env PATH=/nonexistent "$bin" open_anydesk

# ---------------------------------------------------------------- diagnostics_log
logs="$XDG_DATA_HOME/$app_id/logs"
rm -f "$logs"/*
head -c 524287 /dev/zero | tr '\0' 'a' >"$logs/a.log"
printf '\n' >>"$logs/a.log"
touch -d '2020-01-01 00:00:00' "$logs/a.log"
out="$("$bin" diagnostics_log)"
[[ "$out" == *'"files":[{"name":"a.log","bytes":524288},{"name":"ZEFT Software.log","bytes":0}]'* && "$out" == *'"totalBytes":524288,"truncated":false}' ]] \
  && ok "diagnostics_log keeps exactly 524,288 bytes" || fail "diagnostics_log at the limit: ${out:0:200} ... ${out: -120}"
printf 'X' >"$logs/0.log"
touch -d '2019-01-01 00:00:00' "$logs/0.log"
ln -s "$logs/a.log" "$logs/link.log"
out="$("$bin" diagnostics_log)"
[[ "$out" == *'"files":[{"name":"0.log","bytes":1},{"name":"a.log","bytes":524288},{"name":"ZEFT Software.log","bytes":0}]'* && "$out" == *'"text":"","totalBytes":524289,"truncated":true}' ]] \
  && ok "diagnostics_log cuts 524,289 bytes after the last line feed, oldest first, link left out" \
  || fail "diagnostics_log over the limit: ${out:0:200} ... ${out: -120}"

# ---------------------------------------------------------------- keychain: no service, then the real one
nothing_here='{"supported":false,"email":null,"password":null}'
expect "credentials_load without a session bus" 0 "$nothing_here" \
  -- env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$bin" credentials_load
out="$(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$bin" credentials_save '{"email":"a","password":"b"}')"
[[ $? -eq 1 && "$out" == '"Couldn'"'"'t access platform secure storage: '* ]] && ok "credentials_save without a service rejects" \
  || fail "credentials_save without a service: $out"
out="$(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$bin" credentials_clear)"
[[ $? -eq 1 && "$out" == '"Couldn'"'"'t access platform secure storage: '* ]] && ok "credentials_clear without a service rejects" \
  || fail "credentials_clear without a service: $out"

# A private bus on which nothing can be activated.
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# The bus daemon's own complaints go to /dev/null; the command's stderr stays on fd 9.
expect "credentials_load on a bus without a Secret Service" 0 "$nothing_here" \
  -- bash -c 'dbus-run-session --config-file="$1" -- sh -c '"'"'exec "$@" 2>&9'"'"' sh "$2" credentials_load 9>&2 2>/dev/null' \
  sh "$work/session.conf" "$bin"

echo "-- keychain on a private bus with gnome-keyring"
dbus-run-session --config-file="$work/session.conf" -- bash "$0" --inside-bus "$build" 2>&1 | grep -v '^dbus-daemon\['
inner=${PIPESTATUS[0]}
[[ $inner -eq 0 ]] && ok "keychain round trip" || fail "keychain round trip"

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]
