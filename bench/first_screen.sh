#!/bin/sh
# Whole-process benchmark: time from start to the first presented screen, the bytes sent to
# the terminal for it, the CPU time and minor page faults of the whole process (start to
# ending; unlike the time, hardly moved by the machine's load) and peak memory, for the
# example script and for a generated script of 1,000 menus; each beside `dialog --menu` showing a menu of the same lines and beside the
# floor, a small static program that only writes the same bytes to the terminal and waits,
# all started the same way in the same run, their starts interleaved. The menu is started
# again after every chosen option, so this is what a user waits for each time. Run by hand
# (not part of the test command):
#     sh bench/first_screen.sh [BUILD_DIR]          RUNS=N to change the number of starts
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-25}
. "$top/bench/probe.sh"
build_probe
command -v dialog >/dev/null || { echo "dialog is not installed" >&2; exit 1; }
command -v cc >/dev/null || { echo "no C compiler for the floor program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# 1,000 menus: the first opens fifteen of the others, every one has ten options.
awk 'BEGIN {
    print "%Menu 1"
    for (m = 2; m <= 16; m++) { print "Open menu " m; print " %Menu " m }
    for (m = 2; m <= 1000; m++) {
        print ""; print "%Menu " m
        for (i = 1; i <= 10; i++) { print "Item " i " of menu " m; print " echo " m " " i }
    }
}' >"$work/thousand.mnu"

# first MARKER [--transcript FILE] -- PROGRAM ARGS...: one start's figures.
first() {
    marker=$1
    shift
    "$probe" first --runs 1 --marker "$marker" --env "t=$work/corva.tmp" --dir "$work" "$@"
}

# make_floor TRANSCRIPT PROGRAM: the floor program for those bytes, linked statically so that
# nothing but the kernel's exec stands before its one write.
make_floor() {
    {
        echo "static const unsigned char bytes[] = {"
        od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) printf "%s,", $i; print "" }'
        echo "};"
        cat <<'C'
#include <fcntl.h>
#include <unistd.h>
int main(void) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
    const unsigned char* p = bytes;
    size_t left = sizeof bytes;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) return 1;
        p += n;
        left -= (size_t)n;
    }
    for (;;) pause();
}
C
    } >"$2.c"
    cc -static -O2 -o "$2" "$2.c"
}

# The arguments that make dialog show a script's first menu.
dialog_args() {
    n=0
    while IFS= read -r line; do
        n=$((n + 1))
        printf '%s\n%s\n' "$n" "$line"
    done <<LINES
$(first_menu_lines "$1")
LINES
}

# measure NAME SCRIPT MARKER TITLE: interleaved starts of the four programs; a table.
measure() {
    name=$1 script=$2 marker=$3 title=$4
    first "$marker" --transcript "$work/screen.bytes" -- "$build/corvalis" "$script" >/dev/null
    make_floor "$work/screen.bytes" "$work/floor"
    dialog_args "$script" >"$work/dialog.args"
    for p in corvalis bindery dialog floor; do : >"$work/$p.runs"; done
    r=0
    while [ "$r" -lt "$runs" ]; do
        r=$((r + 1))
        first "$marker" -- "$build/corvalis" "$script" >>"$work/corvalis.runs"
        first "$marker" -- "$build/bindery/corvalis" "$script" >>"$work/bindery.runs"
        # shellcheck disable=SC2046
        (
            set -f
            IFS='
'
            set -- $(cat "$work/dialog.args")
            first "$marker" -- "$(command -v dialog)" --no-tags --menu "$title" 0 0 0 "$@"
        ) >>"$work/dialog.runs"
        first "$marker" -- "$work/floor" >>"$work/floor.runs"
    done
    printf '\n%s (80x25, %s interleaved starts, median time)\n' "$name" "$runs"
    line() {
        printf '  %-14s %9s %9s %9s %9s %9s %9s %9s %9s\n' "$@"
    }
    line "" corvalis bindery dialog floor c/dialog b/dialog c/floor b/floor
    for f in time_ms_median cpu_ms_median minor_faults bytes peak_kib; do
        set --
        for p in corvalis bindery dialog floor; do
            case $f in
            time_ms_median | cpu_ms_median | minor_faults) v=$(field $f <"$work/$p.runs" | sort -n |
                awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }') ;;
            bytes) v=$(field bytes <"$work/$p.runs" | sort -n | head -n 1) ;;
            peak_kib) v=$(field peak_kib <"$work/$p.runs" | sort -n | tail -n 1) ;;
            esac
            set -- "$@" "$v"
        done
        line "$f" "$1" "$2" "$3" "$4" "$(ratio "$1" "$3")" "$(ratio "$2" "$3")" \
            "$(ratio "$1" "$4")" "$(ratio "$2" "$4")"
    done
}

example="$top/examples/example.mnu"
measure "example script" "$example" "$(first_menu_lines "$example" | tail -n 1)" "Main Menu"
measure "1,000 menus" "$work/thousand.mnu" "Open menu 16" "Menu 1"

printf '\nGoals: time at most half of dialog'"'"'s (c/dialog <= 0.50) and within 15 %% of the floor\n'
printf '(c/floor <= 1.15); fewer bytes and less peak memory than dialog (ratios < 1).\n'
