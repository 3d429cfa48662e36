#!/bin/sh
# Shared by the whole-process benchmarks: builds both programs and the session probe (the
# end-to-end harness as a measuring tool), and small helpers to read and compare figures.
# Sourced, with $top set to the source tree and $build to the build directory.

build_probe() {
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j 8 --target corvalis corvalis_bindery corva_noshell >/dev/null
    mkdir -p "$build/bench"
    probe="$build/bench/session_probe"
    if [ ! -x "$probe" ] || [ "$top/bench/probe/session_probe.cpp" -nt "$probe" ] ||
       [ "$top/tests/e2e/terminal_harness.cpp" -nt "$probe" ] ||
       [ "$top/tests/e2e/terminal_harness.h" -nt "$probe" ] ||
       [ "$top/tests/support/hanging_listener.h" -nt "$probe" ]; then
        # shellcheck disable=SC2046
        c++ -std=c++20 -O2 -Wall -Wextra -I"$top" "$top/bench/probe/session_probe.cpp" \
            "$top/tests/e2e/terminal_harness.cpp" $(pkg-config --cflags --libs vterm) -pthread -o "$probe"
    fi
}

# field NAME <<< "key=value lines": the value of one figure.
field() {
    sed -n "s/^$1=//p"
}

# ratio A B: A / B with two decimals ("-" when B is 0).
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'
}

# The item lines of a script's first menu (unindented lines after its first heading).
first_menu_lines() {
    awk '
        /^%/ { if (seen) exit; seen = 1; next }
        seen && /^[^ \t;#]/ { print }
    ' "$1"
}
