#!/bin/sh
# Whole-process benchmark: time from start to the first presented screen, the bytes sent to
# the terminal for it, and peak memory, for the example script and for a generated script of
# 1,000 menus; each beside `dialog --menu` showing a menu of the same lines, in the same run.
# The menu is started again after every chosen option, so this is what a user waits for each
# time. Run by hand (not part of the test command):
#     sh bench/first_screen.sh [BUILD_DIR]          RUNS=N to change the number of starts
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-20}
. "$top/bench/probe.sh"
build_probe
command -v dialog >/dev/null || { echo "dialog is not installed" >&2; exit 1; }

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

# probe_program SCRIPT MARKER BUILD: the figures for one build on one script.
probe_program() {
    "$probe" first --runs "$runs" --marker "$2" --env "t=$work/corva.tmp" --dir "$work" \
        -- "$3/corvalis" "$1"
}

# probe_dialog SCRIPT MARKER TITLE: dialog showing the same lines.
probe_dialog() {
    script=$1 marker=$2 title=$3
    set --
    n=0
    while IFS= read -r line; do
        n=$((n + 1))
        set -- "$@" "$n" "$line"
    done <<LINES
$(first_menu_lines "$script")
LINES
    "$probe" first --runs "$runs" --marker "$marker" --dir "$work" \
        -- "$(command -v dialog)" --no-tags --menu "$title" 0 0 0 "$@"
}

report() {
    name=$1 ours=$2 bindery=$3 theirs=$4
    printf '\n%s (80x25, %s starts, median time)\n' "$name" "$runs"
    printf '  %-16s %10s %10s %10s %16s %16s\n' "" "corvalis" "bindery" "dialog" "corvalis/dialog" \
        "bindery/dialog"
    for f in time_ms_median bytes peak_kib; do
        a=$(echo "$ours" | field $f)
        b=$(echo "$bindery" | field $f)
        c=$(echo "$theirs" | field $f)
        printf '  %-16s %10s %10s %10s %16s %16s\n' "$f" "$a" "$b" "$c" "$(ratio "$a" "$c")" \
            "$(ratio "$b" "$c")"
    done
}

example="$top/examples/example.mnu"
ex_marker=$(first_menu_lines "$example" | tail -n 1)
ours=$(probe_program "$example" "$ex_marker" "$build")
bindery=$(probe_program "$example" "$ex_marker" "$build/bindery")
theirs=$(probe_dialog "$example" "$ex_marker" "Main Menu")
report "example script" "$ours" "$bindery" "$theirs"

th_marker="Open menu 16"
ours=$(probe_program "$work/thousand.mnu" "$th_marker" "$build")
bindery=$(probe_program "$work/thousand.mnu" "$th_marker" "$build/bindery")
theirs=$(probe_dialog "$work/thousand.mnu" "$th_marker" "Menu 1")
report "1,000 menus" "$ours" "$bindery" "$theirs"

printf '\nGoals: time at most half of dialog'"'"'s (ratio <= 0.50), fewer bytes and less peak memory (ratios < 1).\n'
