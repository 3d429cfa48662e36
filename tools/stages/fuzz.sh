#!/bin/sh
# Fuzzes the script reader for a short, bounded time over its seed corpus, in a build of its
# own (clang, libFuzzer, address and undefined-behaviour sanitizers). A crash fails the test
# command; its input is kept in the corpus as a regression case.
set -eu
top=$1
build=$2
case $build in /*) ;; *) build=$top/$build ;; esac
fuzz_build=$build-fuzz
corpus=$top/tests/fuzz/corpus
seconds=${FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVALIS_FUZZ=ON -DCORVALIS_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" -j 8 --target script_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/new"
# New inputs go to the first directory (thrown away); the seed corpus is only read.
if "$fuzz_build/tests/fuzz/script_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=0 -artifact_prefix="$work/" "$work/new" "$corpus" \
    >"$work/log" 2>&1; then
    echo "fuzz: script reader, ${seconds}s, no crash"
    exit 0
fi
tail -n 60 "$work/log" >&2
for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
    [ -f "$found" ] || continue
    cp "$found" "$corpus/"
    echo "fuzz: kept $(basename "$found") in tests/fuzz/corpus" >&2
done
exit 1
