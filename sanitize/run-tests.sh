#!/usr/bin/env bash
# Builds the game with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer in a tree of its own, and runs there the
# in-process suite and the real-window play-through. Any sanitizer report, from
# a test or from a game the real-window test started, fails the run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ASAN_BUILD_DIR:-$repo/build-asan}
jobs=${JOBS:-$(nproc)}
cxx=${ASAN_CXX:-c++}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

mkdir -p "$build"
# Every program links this, so that a game ended by SIGTERM still checks for
# leaks; it must exist before CMake tries the linker flags.
"$cxx" $flags -g -O1 -std=c++20 -c "$repo/sanitize/leak_check_at_term.cpp" \
    -o "$build/leak_check_at_term.o"

export LSAN_OPTIONS="suppressions=$repo/sanitize/lsan.supp:print_suppressions=0"
# The build runs a program of its own (the picture renderer): it is checked
# too, with its reports in the build output.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

started=$SECONDS
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags $build/leak_check_at_term.o" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build "$build" -j "$jobs"
echo "sanitizer tree built in $((SECONDS - started)) s"

# The real-window test ends the game with SIGTERM and then deletes its working
# folder and log, so the reports go to files here; each process writes
# <prefix>.<pid>, and only when it has something to report. GCC's
# UndefinedBehaviorSanitizer ignores log_path and writes to stderr; it stops
# the program at its first report, which fails the test that runs it.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/report"
export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/report"

started=$SECONDS
status=0
# The in-process suite (every test not named real_window_*) and the
# real-window play-through; the other real-window tests, and the install and
# package checks (debhelper builds the package, not this tree), stay out of
# this tree to keep its run short.
all=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
playthrough=real_window_plays_through_by_keyboard_and_mouse
if ! grep -q -x "$playthrough" <<<"$all"; then
    echo "no test $playthrough any more: tell sanitize/run-tests.sh its new name" >&2
    exit 1
fi
names="$(grep -E -v '^(real_window_|package_|install)' <<<"$all" || true) $playthrough"
chosen="^($(echo $names | tr ' ' '|'))\$"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$chosen" || status=$?
echo "sanitizer tests ran in $((SECONDS - started)) s"

shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -gt 0 ]; then
    for report in "${found[@]}"; do
        echo "==== $report"
        cat "$report"
    done
    echo "sanitizers reported ${#found[@]} time(s), see above" >&2
    exit 1
fi
exit "$status"
