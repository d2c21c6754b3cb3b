#!/usr/bin/env bash
# How long nimbra-fix takes on sway, headless, from its start to its end (the field then holds the
# result): a line with nothing selected (Shift+Home, read with Ctrl+C, pasted through the
# clipboard) and a selection, in a GTK 4 entry and a Qt field, RUNS times each. Prints the median
# and the slowest in milliseconds. A figure, never a test.
# Usage: bench/wayland/fix_sway.sh NIMBRA_FIX QT_FIELD [RUNS]   (run as root it runs as the
# tests' unprivileged user, as tests/e2e/fix_sway.sh does)
set -uo pipefail

fix_bin=$1
qt_field=$2
runs=${3:-10}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e" && pwd)
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=../../tests/e2e/lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=../../tests/e2e/sway_lib.sh
source "$here/sway_lib.sh"
require_tools sway swaymsg wl-copy wl-paste wtype
run_unprivileged "$@"
begin_test "nimbra-fix on sway"
# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    stop_sway
}
start_sway

ms_now() {
    echo $(($(date +%s%N) / 1000000))
}

# Presses RUNS times on a fresh field of the kind; says the median and the slowest.
time_presses() { # name kind select(yes|no)
    local i start times=()
    for i in $(seq "$runs"); do
        printf 'kept' | wl-copy
        start_field "$2" "Ghbdsn? cdsn!"
        if [ "$3" = yes ]; then
            wtype -s 50 -M ctrl -k a -m ctrl
            sleep 0.2
        fi
        start=$(ms_now)
        "$fix_bin" 2>/dev/null </dev/null
        times+=($(($(ms_now) - start)))
        field_holds "Привіт, світ!" || echo "run $i: the field holds «$(cat "$work/field")»"
    done
    mapfile -t times < <(printf '%s\n' "${times[@]}" | sort -n)
    echo "$1: median ${times[$((${#times[@]} / 2))]} ms, slowest ${times[-1]} ms (${#times[@]} runs)"
}

for kind in gtk4 qt; do
    time_presses "$kind, the line" "$kind" no
    time_presses "$kind, a selection" "$kind" yes
done
stop_field
