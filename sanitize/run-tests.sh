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

# The build runs a program of its own (the picture renderer): it is checked
# too, with its reports in the build output.
source "$repo/sanitize/options.sh"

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
# The in-process suite, the art checks and the one real-window play-through
# (label playthrough); the other real-window tests stay out of this tree to
# keep its run short.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L '^(unit|art|playthrough)$' --no-tests=error || status=$?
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
