#!/bin/sh
# Whole-process benchmark of many users on one host: N sessions of the example menu at once
# (1,000 unless an argument says fewer), each in its own pseudo-terminal, beside as many
# `dialog --menu` sessions showing the same lines, in the same run. For each program: all
# sessions started until every one shows its menu; memory with all of them up (PSS and RSS
# of each, from smaps_rollup); CPU and wake-ups over a minute left alone (from schedstat);
# one Down key to each, which each must answer; then SIGTERM to all, which must end every
# one within a second and leave no hand-off file. Run by hand:
#     sh bench/sessions.sh [N] [BUILD_DIR]          IDLE=N seconds left alone (60)
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
count=${1:-1000}
build=${2:-$top/build}
idle=${IDLE:-60}
. "$top/bench/probe.sh"
build_probe
command -v dialog >/dev/null || { echo "dialog is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

example="$top/examples/example.mnu"
marker=$(first_menu_lines "$example" | tail -n 1)

corvalis_sessions() {
    "$probe" sessions --count "$count" --seconds "$idle" --marker "$marker" \
        --handoff "$work/handoff" --dir "$work" -- "$1/corvalis" "$example"
}
dialog_sessions() {
    set --
    n=0
    while IFS= read -r line; do
        n=$((n + 1))
        set -- "$@" "$n" "$line"
    done <<LINES
$(first_menu_lines "$example")
LINES
    "$probe" sessions --count "$count" --seconds "$idle" --marker "$marker" --dir "$work" \
        -- "$(command -v dialog)" --no-tags --menu "Main Menu" 0 0 0 "$@"
}

status=0
ours=$(corvalis_sessions "$build") || status=1
bindery=$(corvalis_sessions "$build/bindery") || status=1
theirs=$(dialog_sessions) || status=1

printf '\n%s sessions of the example (80x25), %s s idle\n' "$count" "$idle"
line() {
    printf '  %-22s %10s %10s %10s %16s %16s\n' "$@"
}
line "" "corvalis" "bindery" "dialog" "corvalis/dialog" "bindery/dialog"
for f in all_shown_ms pss_kb_median pss_kb_max pss_mb_total rss_kb_median idle_cpu_percent \
    idle_cpu_ms_total wakes_median wakes_max wakes_per_minute_max sleeps_median sleeps_max \
    preempted_max idle_bytes answered \
    answer_ms_median answer_ms_max gone_within_1s last_gone_ms handoff_left; do
    a=$(echo "$ours" | field $f)
    b=$(echo "$bindery" | field $f)
    c=$(echo "$theirs" | field $f)
    line "$f" "$a" "$b" "$c" "$(ratio "$a" "$c")" "$(ratio "$b" "$c")"
done
printf '\nidle_cpu_percent is of one core, all sessions together. Per session over the idle time: wakes, the\n'
printf 'times it was run (schedstat); sleeps, the times it went back to sleep (its wake-ups); preempted, the\n'
printf 'times the scheduler took the CPU from it while it ran (many sessions wake at the same minute).\n'
printf 'Goals: all sessions together under 0.5 %% of one core idle; at most one wake-up a minute;\n'
printf 'PSS per session under 400 kB; every session answers; all gone within a second; no hand-off file left.\n'
exit $status
