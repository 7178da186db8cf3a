#!/usr/bin/env bash
# nest_bench names a missing or empty request folder plainly and exits 2,
# before any run. Usage: bench_folder_test.sh NEST_BENCH
set -uo pipefail
bin="${1:?usage: bench_folder_test.sh NEST_BENCH}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/empty"
fail=0
err="$("$bin" --data "$tmp/missing" --csv "$tmp/out" 2>&1 >/dev/null)"; rc=$?
[[ $rc -eq 2 && "$err" == "nest_bench: the request folder $tmp/missing does not exist" ]] || { echo "FAIL missing: $rc $err"; fail=1; }
err="$("$bin" --data "$tmp/empty" --csv "$tmp/out" 2>&1 >/dev/null)"; rc=$?
[[ $rc -eq 2 && "$err" == "nest_bench: the request folder $tmp/empty holds no *.json requests" ]] || { echo "FAIL empty: $rc $err"; fail=1; }
echo '{}' > "$tmp/empty/a.json"
err="$(NEST_ONLY=b "$bin" --data "$tmp/empty" --csv "$tmp/out" 2>&1 >/dev/null)"; rc=$?
[[ $rc -eq 2 && "$err" == "nest_bench: NEST_ONLY names b, which is not in $tmp/empty" ]] || { echo "FAIL only: $rc $err"; fail=1; }
exit $fail
