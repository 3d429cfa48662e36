#!/bin/sh
# A long run by hand of the typed-answer test: random answers, each composed by the hand-off
# writer into every command line of the quoting table and run by dash, bash --posix and
# busybox sh. Prints the cases (an answer in one command line), the refusals, the shell runs,
# the mismatches (output not exactly what was typed, or a refusal where none was due or none
# where one was) and the canaries (typed text that ran), then the first reports if any.
#
#   sh tools/answer_soak.sh [BUILD_DIR]      ANSWERS=1600 (about 100,000 cases), SEED=random
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
answers=${ANSWERS:-1600}
seed=${SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
cmake --build "$build" -j 6 --target corvalis_tests >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
status=0
ANSWER_SOAK_ANSWERS=$answers ANSWER_SOAK_SEED=$seed "$build/tests/corvalis_tests" \
    --gtest_filter='TypedAnswers.SeededRandomAnswersInEveryContext' >"$log" 2>&1 || status=$?
grep '^answers ' "$log" || { cat "$log"; exit 1; }
echo "time $(( $(date +%s) - start )) s"
if [ "$status" -ne 0 ]; then
    sed -n '/Failure/,$p' "$log" | head -n 200
    exit "$status"
fi
