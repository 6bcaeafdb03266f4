#!/usr/bin/env bash
# Runs every benchmark, then prints all their figures in one block. Exits
# non-zero only when a benchmark failed to run: a missed target is printed as
# MISS, since figures drift on shared machines.
#
#   run.sh <bin dir> <Project1> <title.png>      (from the folder holding files/)
set -u

bin=$1 game=$2 title=$3
log=$(mktemp)
# Qt warns once per program when there is none; a private one keeps the output readable.
runtime=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=$(mktemp -d)
    export XDG_RUNTIME_DIR=$runtime
fi
trap 'rm -rf "$log" $runtime' EXIT
failed=()

run() {
    local name=$1
    shift
    echo
    echo "=== $name"
    "$@" | tee -a "$log"
    local status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || failed+=("$name (exit status $status)")
}

program_size() {
    local bytes
    bytes=$(stat -c %s "$game") || return 1
    echo "Program size: $game, $bytes bytes"
    awk -v b="$bytes" 'BEGIN { printf "RESULT|program size|%.2f MB|<= 5.00 MB|%s\n", b / 1e6, b <= 5e6 ? "PASS" : "MISS" }'
}

run size program_size
run start-up "$bin/startup" "$game" "$bin/minimal_window" "$title" "$PWD"
run click-latency "$bin/click_latency"
run memory "$bin/memory" "$bin/minimal_window"
run hostile-files "$bin/hostile_files"

echo
echo "=== Summary"
printf '%-50s %16s %14s  %s\n' figure value target verdict
grep '^RESULT|' "$log" | while IFS='|' read -r _ figure value target verdict; do
    printf '%-50s %16s %14s  %s\n' "$figure" "$value" "$target" "$verdict"
done
misses=$(grep -c '^RESULT|.*|MISS$' "$log")
echo "targets missed: $misses"
if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED TO RUN: %s\n' "${failed[@]}"
    exit 1
fi
