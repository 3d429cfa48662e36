#!/bin/sh
# Whole-process benchmark: the restart of a menu with a group section while the directory
# does not answer. The directory's address is served by a listener on the loopback that
# accepts and never answers (session_probe hang), with the client's waits left at their
# defaults. Each start is one start of corvalis as corva makes it after an option: the same
# private directory, the same t. Measured, for the directory-services build: the first start
# of a session (it waits for the directory), the starts after it (the session remembers the
# outage), and the starts of a script with "#directory retry=0", which asks the directory at
# every start as every start did before the outage was remembered. Run by hand (not part of
# the test command):
#     sh bench/directory_outage.sh [BUILD_DIR]          RUNS=N restarts of each kind (default 5)
set -eu
top=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-5}
. "$top/bench/probe.sh"
build_probe

work=$(mktemp -d)
listener=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

"$probe" hang >"$work/uri" &
listener=$!
while [ ! -s "$work/uri" ]; do sleep 0.05; done
printf 'URI %s\nBASE o=CORP\n' "$(cat "$work/uri")" >"$work/ldap.conf"

menu() {
    printf '%s%%Main\n#if_member STAFF.SALES\nSales\n echo sales\n#endif\nRun\n echo ran\n' "$1" >"$2"
}
menu "" "$work/remembered.mnu"
menu "#directory retry=0
" "$work/every.mnu"

# starts SESSION SCRIPT N: N starts in the private directory SESSION; their figures.
starts() {
    mkdir -p "$1"
    chmod 700 "$1"
    "$probe" first --runs "$3" --marker "Run" --env "t=$1/corva.tmp" --env "LDAPCONF=$work/ldap.conf" \
        --dir "$1" -- "$build/corvalis" "$2"
}

first=$(starts "$work/session" "$work/remembered.mnu" 1)
after=$(starts "$work/session" "$work/remembered.mnu" "$runs")
every=$(starts "$work/every" "$work/every.mnu" "$runs")

printf '%-44s %12s %12s\n' "directory-services build, silent directory" "median ms" "min ms"
printf '%-44s %12s %12s\n' "first start of a session" "$(echo "$first" | field time_ms_median)" \
    "$(echo "$first" | field time_ms_min)"
printf '%-44s %12s %12s\n' "restarts after it (outage remembered)" "$(echo "$after" | field time_ms_median)" \
    "$(echo "$after" | field time_ms_min)"
printf '%-44s %12s %12s\n' "restarts with retry=0 (every start asks)" "$(echo "$every" | field time_ms_median)" \
    "$(echo "$every" | field time_ms_min)"
