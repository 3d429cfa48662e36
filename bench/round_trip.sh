#!/bin/sh
# Whole-process benchmark of the round trip a user feels, beside `whiptail --menu` with the
# same item texts, in the same run: the bytes and time of one highlight move, Enter on an
# option until the menu is back on the screen (corvalis through corva, whiptail started again
# by a shell loop), and the CPU an idle menu uses over ten seconds. The round trip again with
# #kiosk in the script, beside the same script without it: what corva's kiosk adds to the
# start of an option. Run by hand:
#     sh bench/round_trip.sh [BUILD_DIR]   RUNS=N round trips, IDLE=N seconds, KIOSK=N alternations
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-20}
idle=${IDLE:-10}
alternations=${KIOSK:-8}
. "$top/bench/probe.sh"
build_probe
command -v whiptail >/dev/null || { echo "whiptail is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Eight options "Item 1" … "Item 8", each running a command that does nothing.
{
    echo "%Menu"
    for i in 1 2 3 4 5 6 7 8; do echo "Item $i"; echo " :"; done
} >"$work/items.mnu"
{ echo "#kiosk"; cat "$work/items.mnu"; } >"$work/kiosk.mnu"
set --
for i in 1 2 3 4 5 6 7 8; do set -- "$@" "$i" "Item $i"; done

# corva_round BUILD [SCRIPT]
corva_round() {
    "$probe" round --runs "$runs" --marker "Item 1" --dir "$work" -- /bin/sh "$1/corva" \
        "${2:-$work/items.mnu}"
}
whiptail_round() {
    "$probe" round --runs "$runs" --marker "Item 1" --dir "$work" -- /bin/sh -c \
        'while whiptail --notags --menu Menu 0 0 0 "$@"; do :; done' sh "$@"
}
corvalis_idle() {
    "$probe" idle --seconds "$idle" --marker "Item 1" --env "t=$work/corva.tmp" --dir "$work" \
        -- "$1/corvalis" "$work/items.mnu"
}
whiptail_idle() {
    "$probe" idle --seconds "$idle" --marker "Item 1" --dir "$work" \
        -- "$(command -v whiptail)" --notags --menu Menu 0 0 0 "$@"
}

ours=$(corva_round "$build")
bindery=$(corva_round "$build/bindery")
theirs=$(whiptail_round "$@")
ours_idle=$(corvalis_idle "$build")
bindery_idle=$(corvalis_idle "$build/bindery")
theirs_idle=$(whiptail_idle "$@")

printf '\nround trip (80x25, %s moves and round trips, medians)\n' "$runs"
line() {
    printf '  %-20s %9s %9s %9s %18s %18s\n' "$@"
}
line "" "corvalis" "bindery" "whiptail" "corvalis/whiptail" "bindery/whiptail"
for f in move_bytes_median move_bytes_max move_ms_median round_ms_median round_bytes_median; do
    a=$(echo "$ours" | field $f)
    b=$(echo "$bindery" | field $f)
    c=$(echo "$theirs" | field $f)
    line "$f" "$a" "$b" "$c" "$(ratio "$a" "$c")" "$(ratio "$b" "$c")"
done
for f in idle_cpu_ms idle_bytes; do
    a=$(echo "$ours_idle" | field $f)
    b=$(echo "$bindery_idle" | field $f)
    c=$(echo "$theirs_idle" | field $f)
    line "$f ($idle s)" "$a" "$b" "$c" "$(ratio "$a" "$c")" "$(ratio "$b" "$c")"
done

# The kiosk beside no kiosk, alternated so that a change in the machine's load touches both.
# median_of LIST: the median of numbers, one a line.
median_of() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '\nthe start of an option with and without #kiosk (%s alternations of %s round trips,\nthe median of their medians)\n' "$alternations" "$runs"
line "" "kiosk" "no kiosk" "" "kiosk/no kiosk" ""
for b in "$build" "$build/bindery"; do
    with="" without=""
    i=0
    while [ "$i" -lt "$alternations" ]; do
        without="$without$(corva_round "$b" | field round_ms_median)
"
        with="$with$(corva_round "$b" "$work/kiosk.mnu" | field round_ms_median)
"
        i=$((i + 1))
    done
    a=$(printf '%s' "$with" | median_of)
    c=$(printf '%s' "$without" | median_of)
    label=round_ms_median
    [ "$b" = "$build" ] || label="round_ms (bindery)"
    line "$label" "$a" "$c" "" "$(ratio "$a" "$c")" ""
done
printf '\nGoals: a highlight move in no more bytes than whiptail; no CPU while idle; the kiosk adds\n'
printf 'nothing measurable to the start of an option.\n'
