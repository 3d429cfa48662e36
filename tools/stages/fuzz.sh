#!/bin/sh
# Fuzzes what reads outside input, each target for a short, bounded time over its seed
# corpus, in a build of its own (clang, libFuzzer, address and undefined-behaviour
# sanitizers): the script reader (FUZZ_SECONDS, 20 by default), the key decoder and the
# reading of the resume record (FUZZ_SHORT_SECONDS each, 10 by default). A crash fails the
# test command; its input is kept in the target's corpus as a regression case.
set -eu
top=$1
build=$2
case $build in /*) ;; *) build=$top/$build ;; esac
fuzz_build=$build-fuzz
seconds=${FUZZ_SECONDS:-20}
short_seconds=${FUZZ_SHORT_SECONDS:-10}

CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVALIS_FUZZ=ON -DCORVALIS_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" -j 8 --target script_fuzz keys_fuzz resume_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz TARGET CORPUS SECONDS WHAT
fuzz() {
    mkdir "$work/$1"
    # New inputs go to the first directory (thrown away); the seed corpus is only read.
    if "$fuzz_build/tests/fuzz/$1" -max_total_time="$3" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=0 -artifact_prefix="$work/$1-" "$work/$1" "$2" \
        >"$work/$1.log" 2>&1; then
        echo "fuzz: $4, ${3}s, no crash"
        return 0
    fi
    tail -n 60 "$work/$1.log" >&2
    for found in "$work/$1"-crash-* "$work/$1"-leak-* "$work/$1"-timeout-* "$work/$1"-oom-* \
        "$work/$1"-slow-unit-*; do
        [ -f "$found" ] || continue
        cp "$found" "$2/"
        echo "fuzz: kept $(basename "$found") in ${2#"$top"/}" >&2
    done
    return 1
}

failed=0
fuzz script_fuzz "$top/tests/fuzz/corpus" "$seconds" "script reader" || failed=1
fuzz keys_fuzz "$top/tests/fuzz/keys_corpus" "$short_seconds" "key decoder" || failed=1
fuzz resume_fuzz "$top/tests/fuzz/resume_corpus" "$short_seconds" "resume record" || failed=1
exit "$failed"
