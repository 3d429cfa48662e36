#!/bin/sh
# Builds the directory-services program and starts the bundled example menu through corva.
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvalis corvalis_bindery
cd examples
exec sh ../build/corva example.mnu
