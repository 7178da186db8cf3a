#!/usr/bin/env bash
# The plot commands through zeft-invoke, with a private data folder and the
# shipped drivers the build copied next to the tool.
# usage: plot_commands.sh ZEFT_INVOKE PLOTC SHIPPED_DRIVER_DIR
set -u
invoke=$1
plotc=$2
shipped=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data HOME=$tmp/home
unset ZEFT_RESOURCE_DIR
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME ARGS: sets out, err and rc
run() {
  out=$("$invoke" "$1" "${2:-{\}}" 2>"$tmp/err"); rc=$?
  err=$(cat "$tmp/err")
}
json() { python3 -c "import json,sys; d=json.loads(sys.argv[1]); print($2)" "$out"; }

run plot_drivers
[ $rc = 0 ] || fail "plot_drivers exit $rc"
ids=$(json x '",".join(e["id"] for e in d)')
[ "$ids" = "generic-dmpl-ecn,generic-dmpl,generic-hpgl,stm32-hpgl,summa-dmpl,summa-hpgl" ] || fail "shipped ids: $ids"
problems=$(json x '[e["id"] for e in d if e["problem"] or e["source"] != "bundled"]')
[ "$problems" = "[]" ] || fail "shipped drivers with a problem: $problems"

# A shop file is installed whole, with no temporary file left behind.
shop=$(sed -e 's/^id = .*/id = "shop-cutter"/' -e '0,/^label = .*/s//label = "Shop cutter"/' "$shipped/generic-hpgl.toml")
args=$(python3 -c 'import json,sys; print(json.dumps({"toml": sys.argv[1], "trusted": False}))' "$shop")
run plot_install_driver "$args"
[ $rc = 0 ] || fail "install exit $rc: $out"
[ "$(json x 'd["id"], d["source"], d["label"]')" = "shop-cutter shop Shop cutter" ] || fail "installed summary: $out"
[ "$(ls "$XDG_DATA_HOME/app.zeft.cutter/drivers")" = "shop-cutter.toml" ] || fail "installed folder: $(ls "$XDG_DATA_HOME/app.zeft.cutter/drivers")"
cmp -s <(printf '%s' "$shop") "$XDG_DATA_HOME/app.zeft.cutter/drivers/shop-cutter.toml" || fail "installed text differs"
run plot_drivers
[ "$(json x 'd[-1]["id"]')" = "shop-cutter" ] || fail "the installed driver is not listed last"

bad=$(sed -e 's/^id = .*/id = "Shop_Cutter"/' "$shipped/generic-hpgl.toml")
args=$(python3 -c 'import json,sys; print(json.dumps({"toml": sys.argv[1], "trusted": True}))' "$bad")
run plot_install_driver "$args"
[ $rc = 1 ] || fail "bad id exit $rc"
[ "$out" = '{"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`Shop_Cutter` is not a usable driver id","subject":null}' ] || fail "bad id: $out"
run plot_install_driver '{"toml": "x"}'
[ "$out" = '"invalid args `trusted` for command `plot_install_driver`: command plot_install_driver missing required key trusted"' ] || fail "missing trusted: $out"

# The preview answers what plotc compile gives for the same driver and job.
job='{"driver_id": "generic-hpgl", "driver_revision": 1,
  "settings": {"copies": 1, "multi_cut": 1, "sort": "database", "start_point": "current",
               "mirror": false, "axis_swap": false, "cut_by_colour": false},
  "blank": {"width_in": 10, "height_in": 24, "at_y_in": 0},
  "contours": [{"id": "sq", "colour": "#009846", "closed": true, "points": [[1, 1], [2, 1], [2, 2], [1, 2]]}],
  "witness": {"width_in": 1, "height_in": 1}, "tolerance_in": 0.005}'
printf '%s' "$job" > "$tmp/job.json"
expected=$("$plotc" compile "$shipped/generic-hpgl.toml" "$tmp/job.json" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin), sort_keys=True))')
run plot_preview "{\"job\": $job}"
[ $rc = 0 ] || fail "preview exit $rc: $out"
got=$(json x 'json.dumps(d, sort_keys=True)')
[ "$got" = "$expected" ] || fail "preview differs from plotc compile: $got vs $expected"
[ "$(json x 'd["text"], len(d["sha256"]), d["stats"]["bounds_plu"]')" = "None 64 [1016, 1016, 2032, 2032]" ] || fail "preview: $out"
[ "$err" = "" ] || fail "preview wrote to standard error: $err"

# An untested driver previews with the calibration-only gate.
untested=$(printf '%s' "$job" | sed 's/generic-hpgl/summa-hpgl/')
run plot_preview "{\"job\": $untested}"
[ "$(json x 'd["send_gate"]["kind"]')" = "calibration-only" ] || fail "untested gate: $out"
[ "$(json x 'd["send_gate"]["reason"]')" = '`summa-hpgl` still infers geometry.plu_per_inch, geometry.feed_axis, geometry.flip_across, geometry.origin.corner rather than reading it from a vendor. Run the calibration square first — it settles exactly those.' ] || fail "untested reason: $out"
run plot_preview "{\"job\": $(printf '%s' "$job" | sed 's/generic-hpgl/no-such/')}"
[ "$out" = '{"code":"ZEFT_PLOT_NO_DRIVER","message":"no cutting device called `no-such` is installed on this computer. Choose the machine again in the Plot dialog.","subject":"no-such"}' ] || fail "unknown driver: $out"
run plot_preview '{"job": {"driver_id": "x"}}'
[ "$out" = '"invalid args `job` for command `plot_preview`: missing field `driver_revision`"' ] || fail "bad job: $out"

# Driver packs: nothing to list or install on this platform.
run usb_seen; [ "$out" = "[]" ] && [ $rc = 0 ] || fail "usb_seen: $out"
run drivers_missing; [ "$out" = "[]" ] && [ $rc = 0 ] || fail "drivers_missing: $out"
run driver_pack_install '{"id": "summa"}'
[ "$out" = '"ZEFT_UNAVAILABLE: driver installation is Windows only"' ] && [ $rc = 1 ] || fail "pack summa: $out"
run driver_pack_install '{"id": "Summa"}'
[ "$out" = '"ZEFT_BAD_INPUT: no such driver"' ] || fail "pack Summa: $out"
run driver_pack_install
[ "$out" = '"invalid args `id` for command `driver_pack_install`: command driver_pack_install missing required key id"' ] || fail "pack without id: $out"

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo ok
