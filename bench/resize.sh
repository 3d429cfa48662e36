#!/bin/sh
# Whole-process benchmark: the example drawn again at 132 x 43 after the terminal grows from
# 80 x 25 (the time from the resize to the last byte of the new screen, with and without the
# quiet time the program waits for a dragged window to rest, and the bytes), beside a fresh
# start of the example at 132 x 43 (time to its first screen and its bytes), both builds, in
# the same run, the runs of each interleaved. Run by hand (not part of the test command):
#     sh bench/resize.sh [BUILD_DIR]          RUNS=N to change the number of runs
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-20}
. "$top/bench/probe.sh"
build_probe

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
example=$top/examples/example.mnu
marker="Show the date"

fresh() {
    "$probe" first --runs 1 --size 132x43 --marker "$marker" --env "t=$work/corva.tmp" \
        --env "USER=alice" --dir "$work" -- "$1/corvalis" "$example"
}
rebuild() {
    "$probe" resize --runs 1 --size 80x25 --to 132x43 --marker "$marker" \
        --env "t=$work/corva.tmp" --env "USER=alice" --dir "$work" -- "$1/corvalis" "$example"
}

# Every run of one kind appends its figures; the medians are taken at the end.
: >"$work/figures"
i=0
while [ "$i" -lt "$runs" ]; do
    for b in directory bindery; do
        dir=$build
        [ "$b" = bindery ] && dir=$build/bindery
        fresh "$dir" | sed "s/^/$b fresh /" >>"$work/figures"
        rebuild "$dir" | sed "s/^/$b rebuild /" >>"$work/figures"
    done
    i=$((i + 1))
done

# median BUILD KIND FIELD
median() {
    sed -n "s/^$1 $2 $3=//p" "$work/figures" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
              else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '\nthe example at 132x43 (%s runs each, medians)\n' "$runs"
line() {
    printf '  %-12s %-22s %12s %12s %16s\n' "$@"
}
line "" "" "rebuild" "fresh start" "rebuild/fresh"
for b in directory bindery; do
    rb=$(median "$b" rebuild bytes)
    fb=$(median "$b" fresh bytes)
    line "$b" "bytes" "$rb" "$fb" "$(ratio "$rb" "$fb")"
    rt=$(median "$b" rebuild rebuild_ms_median)
    ft=$(median "$b" fresh time_ms_median)
    line "" "ms from the resize" "$rt" "$ft" "$(ratio "$rt" "$ft")"
    rq=$(median "$b" rebuild after_quiet_ms_median)
    line "" "ms after the quiet" "$rq" "$ft" "$(ratio "$rq" "$ft")"
done
printf '\nGoal: the rebuild in no more bytes and no more time than the fresh start.\n'
printf 'The time from the resize includes the %s ms the program waits for the size to rest.\n' 100
