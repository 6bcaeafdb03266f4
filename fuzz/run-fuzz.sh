#!/usr/bin/env bash
# Builds the picture-file fuzzer with clang and runs it for a bounded time on
# a copy of the seed pictures. A crash, a sanitizer report or a broken promise
# of picture loading fails the run; the input that did it is kept in
# <build>/artifacts/.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}

# A tree configured from another source folder (once, the fuzzer was a
# project of its own in fuzz/) is made anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$repo" "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi

started=$SECONDS
CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build" -DWENDERLOW_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build "$build" -j "$jobs" --target picture_file_fuzzer make_corpus
echo "fuzzer built in $((SECONDS - started)) s"

# The repository's seeds are what the PNG builder writes: a seed changed by
# hand, or a builder changed without writing them anew, is caught here.
rm -rf "$build/seeds"
"$build/make_corpus" "$build/seeds"
if ! diff -r "$build/seeds" "$repo/fuzz/corpus" >/dev/null; then
    echo "fuzz/corpus is not what the PNG builder writes: run $build/make_corpus $repo/fuzz/corpus" >&2
    diff -r "$build/seeds" "$repo/fuzz/corpus" >&2 || true
    exit 1
fi

# New inputs libFuzzer finds stay in the build tree, and later runs start from
# them; the repository's seeds are copied in afresh each time.
corpus="$build/corpus"
mkdir -p "$corpus" "$build/artifacts" "$build/tmp"
cp "$repo"/fuzz/corpus/* "$corpus"/

source "$repo/sanitize/options.sh"
# The fuzzer's working folder goes here, so that one left by a crash is found
# beside the crash.
export TMPDIR="$build/tmp"

started=$SECONDS
status=0
"$build/picture_file_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -dict="$repo/fuzz/png.dict" -artifact_prefix="$build/artifacts/" \
    "$corpus" 2>&1 | tee "$build/last-run.log" \
    || status=${PIPESTATUS[0]}
echo "fuzzer ran for $((SECONDS - started)) s; corpus now holds $(ls "$corpus" | wc -l) inputs"
if [ "$status" -ne 0 ]; then
    echo "the fuzzer failed (exit $status); full output in $build/last-run.log" >&2
    exit "$status"
fi
