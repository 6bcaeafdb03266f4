#!/usr/bin/env bash
# Runs every benchmark, then prints all their figures in one block. Exits
# non-zero only when a benchmark failed to run: a missed target is printed as
# MISS, since figures drift on shared machines.
#
#   run.sh <bin dir> <Project1> <title.png> [<Windows tree>]   (from the folder holding files/)
#
# With the Windows tree (build-windows, from `make windows`) it also gives
# the Windows figures, under a Wine prefix of its own and one Wine server
# kept warm for the whole run. With WENDERLOW_BENCH_WEB_SITE naming the web
# build's site (build-web/site, from `make web`) it also gives the browser
# build's figures, in Debian's Chromium (bench/web/bench.mjs).
set -u

bin=$1 game=$2 title=$3 windows=${4:-}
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

windows_size() {
    local bytes
    bytes=$(stat -c %s "$windows/Wenderlow.exe") || return 1
    echo "Windows program size: $windows/Wenderlow.exe, $bytes bytes"
    awk -v b="$bytes" 'BEGIN { printf "RESULT|Windows program size|%.3f MB|<= 1.000 MB|%s\n", b / 1e6, b <= 1e6 ? "PASS" : "MISS" }'
}

if [ -n "$windows" ]; then
    wine_root=$(mktemp -d)
    export WINEPREFIX=$wine_root/prefix WINEDEBUG=-all LANG=C.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wineboot -i >/dev/null 2>&1
    run windows-size windows_size
    # Wine's desktop process stays on the display the server first met, so
    # each display gets a server of its own.
    wineserver -p </dev/null >/dev/null 2>&1
    run windows-click-latency xvfb-run -a -s "-screen 0 1024x768x24" wine "$windows/bench/click_latency.exe"
    wineserver -k
    wineserver -p </dev/null >/dev/null 2>&1
    run windows-start-up "$bin/startup" --wine "$windows/Wenderlow.exe" "$windows/bench/minimal_window.exe" \
        "$title" "$PWD"
    wineserver -k
    rm -rf "$wine_root"
fi

# The browser build's benchmark drives Chromium through the web tests'
# playwright-core (tests/web/package-lock.json), installed here when missing.
web_packages() {
    [ -d tests/web/node_modules/playwright-core ] && return 0
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}

if [ -n "${WENDERLOW_BENCH_WEB_SITE:-}" ]; then
    if web_packages; then
        run web node bench/web/bench.mjs "$WENDERLOW_BENCH_WEB_SITE"
    else
        failed+=("web (npm ci in tests/web failed)")
    fi
fi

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
