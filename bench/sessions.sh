#!/bin/sh
# Whole-process benchmark of many users on one host: N sessions of the example menu at once
# (1,000 unless an argument says fewer), each in its own pseudo-terminal, held in one state,
# beside as many `dialog --menu` sessions showing the same lines, in the same run. For each
# program: all sessions started until every one shows its menu, then brought into the state;
# memory with all of them up (PSS and RSS of each, from smaps_rollup); CPU and wake-ups over
# a minute left alone (from schedstat), and when each session wrote to its terminal against
# the minute boundaries; one input to each, which each must answer; then SIGTERM to all,
# which must end every one within a second and leave no hand-off file. Run by hand:
#     sh bench/sessions.sh [--state STATE] [N] [BUILD_DIR]     IDLE=N seconds left alone (60)
# STATE: menu (the first menu, the default), submenu, ask (an #ask box with text typed),
# choice (a choice list), password (the password box with text typed), exit (the "Exit
# Menu?" question), saver (the screen saver, after a one-minute timer), small (the notice of a
# terminal too small).
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
state=menu
if [ "${1:-}" = --state ]; then
    state=${2:?--state needs a state}
    shift 2
fi
count=${1:-1000}
build=${2:-$top/build}
idle=${IDLE:-60}
. "$top/bench/probe.sh"
command -v dialog >/dev/null || { echo "dialog is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

example="$top/examples/example.mnu"
states="$top/bench/states.mnu"
marker=$(first_menu_lines "$example" | tail -n 1)

# How each state is reached: the script, the inputs that lead there (the probe's steps),
# what the screen shows once there, and the input that each session must answer afterwards.
script=$states
wait_s=60
answer=Down
set --
case $state in
menu) script=$example; shown= ;;
submenu) set -- --step text:u --step Enter; shown="Who is here" ;;
ask) set -- --step text:s --step Enter --step text:Ada; shown="Ada"; answer=text:x ;;
choice) set -- --step text:p --step Enter; shown="Ground floor" ;;
password) set -- --step text:k --step Enter --step text:abc; shown="XXX"; answer=text:x ;;
exit) set -- --step Escape; shown="Exit Menu?" ;;
saver)
    # The timer runs out at the second minute change without input at the latest.
    shown="Press a key for the menu"
    script="$work/saver.mnu"
    { printf '#timer 1\n#saver message=%s\n' "$shown"; cat "$states"; } >"$script"
    wait_s=200 ;;
small) set -- --step size:40x10; shown="too small"; answer=size:80x25 ;;
*) echo "unknown state $state (menu submenu ask choice password exit saver small)" >&2; exit 2 ;;
esac
[ -z "$shown" ] || set -- "$@" --state "$shown" --state-wait "$wait_s"
set -- "$@" --answer "$answer"
first=$(first_menu_lines "$script" | tail -n 1)

build_probe

corvalis_sessions() {
    "$probe" sessions --count "$count" --seconds "$idle" --marker "$first" "$@" \
        --handoff "$work/handoff" --dir "$work" -- "$build_dir/corvalis" "$script"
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
load=$(cut -d' ' -f1-3 /proc/loadavg)
build_dir=$build
ours=$(corvalis_sessions "$@") || status=1
build_dir=$build/bindery
bindery=$(corvalis_sessions "$@") || status=1
theirs=$(dialog_sessions) || status=1

printf '\n%s sessions, state %s (80x25), %s s idle; load before: %s, after: %s\n' \
    "$count" "$state" "$idle" "$load" "$(cut -d' ' -f1-3 /proc/loadavg)"
line() {
    printf '  %-22s %10s %10s %10s %16s %16s\n' "$@"
}
line "" "corvalis" "bindery" "dialog" "corvalis/dialog" "bindery/dialog"
for f in all_shown_ms pss_kb_median pss_kb_max pss_mb_total rss_kb_median idle_cpu_percent \
    idle_cpu_ms_total wakes_median wakes_max wakes_per_minute_max sleeps_median sleeps_max \
    preempted_max idle_bytes bytes_between_minutes bytes_at_minutes minute_turns turned_min \
    turn_ms_median turn_last_ms_median turn_last_ms_max answered \
    answer_ms_median answer_ms_max gone_within_1s last_gone_ms handoff_left; do
    a=$(echo "$ours" | field $f)
    b=$(echo "$bindery" | field $f)
    c=$(echo "$theirs" | field $f)
    line "$f" "$a" "$b" "$c" "$(ratio "$a" "$c")" "$(ratio "$b" "$c")"
done
printf '\nidle_cpu_percent is of one core, all sessions together. Per session over the idle time: wakes, the\n'
printf 'times it was run (schedstat); sleeps, the times it went back to sleep (its wake-ups); preempted, the\n'
printf 'times the scheduler took the CPU from it while it ran (many sessions wake at the same minute).\n'
printf 'bytes_at_minutes came within a second after a minute boundary, bytes_between_minutes at any other\n'
printf 'time. For each minute boundary in the idle time (minute_turns): turned, the sessions that wrote in\n'
printf 'its first second (the least of any boundary); turn_ms, how long after the boundary a session'"'"'s\n'
printf 'first byte reached its terminal; turn_last_ms, that of the last session (median and worst of the\n'
printf 'boundaries). Goals: all sessions together under 0.5 %% of one core idle; at most one wake-up a\n'
printf 'minute; no bytes between minutes; the last session'"'"'s new minute within 100 ms; PSS per session\n'
printf 'under 400 kB; every session answers; all gone within a second; no hand-off file left.\n'
exit $status
