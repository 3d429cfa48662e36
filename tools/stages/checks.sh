#!/bin/sh
# Builds the program's code with -Wconversion -Wsign-conversion -Wshadow as errors and
# everything with the address and undefined-behaviour sanitizers, in a build of its own,
# and runs the unit and screen tests there. A warning, a memory error, undefined behaviour
# or a leak fails the test command.
set -eu
top=$1
build=$2
case $build in /*) ;; *) build=$top/$build ;; esac
check_build=$build-checks

# Unoptimised: half the compile time of an optimised build, for tests that run in seconds.
cmake -S "$top" -B "$check_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCORVALIS_STRICT_WARNINGS=ON -DCORVALIS_SANITIZE=ON -DCORVALIS_STATIC_RUNTIME=OFF \
    -DCORVALIS_BENCH=OFF >/dev/null
# Both programs too, so that both network clients compile under the strict warnings.
cmake --build "$check_build" -j "$(nproc)" --target corvalis_tests corvalis corvalis_bindery \
    >"$check_build/build.log" 2>&1 || { tail -n 60 "$check_build/build.log" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$check_build/tests/corvalis_tests" --gtest_brief=1 >"$log" 2>&1; then
    echo "checks: strict warnings clean; unit and screen tests under ASan and UBSan, $(( $(date +%s) - start ))s, no error"
    exit 0
fi
tail -n 80 "$log" >&2
exit 1
