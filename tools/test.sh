#!/bin/sh
# Builds both programs and runs every test: unit, screen, network identity and end-to-end.
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
# Extra stages (fuzzing and the like), each a script of its own.
for stage in "$top"/tools/stages/*.sh; do
    if [ -f "$stage" ]; then sh "$stage" "$top" "$build"; fi
done
cd "$build"
ctest --output-on-failure -j "$(nproc)"
