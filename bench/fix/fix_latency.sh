#!/usr/bin/env bash
# How fast nimbra-fix replaces a selection: the time from its start to the last change of a Qt
# text field of another process (tests/e2e/fix_field), in a private Xvfb. Two builds can be run
# side by side, in turn, so both meet the same machine; prints the median, the fastest and the
# slowest run of each, in milliseconds.
# Usage: fix_latency.sh FIX_FIELD RUNS NIMBRA_FIX [OTHER_NIMBRA_FIX]
set -uo pipefail

field_bin=$1
runs=$2
shift 2
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib.sh"
require_tools Xvfb xdotool xclip
begin_test "fix latency"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
}

start_x 81 199
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

printf 'Ghbdsn? cdsn!' >"$work/start"
"$field_bin" "$work/field" "$work/start" >"$work/field.stamps" 2>"$work/field.log" &
field_pid=$!
window=$(wait_for_window "$field_pid" 200) || fail_now "the test field showed no window"
xdotool windowfocus --sync "$window"
printf 'kept' | xclip -i -selection clipboard
sleep 0.5

# One run: selects the field's text and repairs it (each run turns it the other way); prints the
# milliseconds from the start to the field's last change, or "-" when it did not change.
one_run() { # nimbra-fix
    xdotool key ctrl+a
    sleep 0.2
    local before start
    before=$(wc -l <"$work/field.stamps")
    start=$(date +%s%N)
    "$1" 2>/dev/null
    sleep 0.2
    if [ "$(wc -l <"$work/field.stamps")" -gt "$before" ]; then
        echo $((($(tail -n 1 "$work/field.stamps" | cut -d ' ' -f 2) - start) / 1000000))
    else
        echo "-"
    fi
}

for _ in $(seq "$runs"); do
    for i in $(seq "$#"); do
        one_run "${!i}" >>"$work/times.$i"
    done
done

for i in $(seq "$#"); do
    sorted=$(grep -v -x -- - "$work/times.$i" | sort -n)
    count=$(grep -c . <<<"$sorted")
    missed=$(grep -c -x -- - "$work/times.$i")
    median=$(sed -n "$(((count + 1) / 2))p" <<<"$sorted")
    echo "${!i}: median ${median} ms, fastest $(head -n 1 <<<"$sorted") ms, slowest $(tail -n 1 <<<"$sorted") ms over $count runs ($missed without a change)"
done
exit 0
