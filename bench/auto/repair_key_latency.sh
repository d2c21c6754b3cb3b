#!/usr/bin/env bash
# How fast nimbra-auto's repair key repairs the line just typed, where there is no repair of the
# daemon's to undo: the time from the press (xdotool key shift+Pause) to the last change of a Qt
# text field of another process (tests/e2e/fix_field), in a private Xvfb with the layouts us,ua;
# each press turns the line the other way (repaired, then put back). Two builds can be run in
# turn, a daemon of each for a block of presses, so both meet the same machine; prints the
# median, the fastest and the slowest press of each, in milliseconds.
# Usage: repair_key_latency.sh FIX_FIELD KEY_TYPER RUNS NIMBRA_AUTO [OTHER_NIMBRA_AUTO]
# (a run is two presses: the repair and its undo)
set -uo pipefail

field_bin=$1
typer_bin=$2
runs=$3
shift 3
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib.sh"
require_tools Xvfb xdotool setxkbmap
begin_test "repair key latency"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${auto_pid:-}" ] && kill "$auto_pid" 2>/dev/null
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
}

start_x 81 199
setxkbmap -layout us,ua || fail_now "setxkbmap cannot set the layouts us,ua"
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$field_bin" "$work/field" >"$work/field.stamps" 2>"$work/field.log" &
field_pid=$!
window=$(wait_for_window "$field_pid" 200) || fail_now "the test field showed no window"
xdotool windowfocus --sync "$window"

# shellcheck disable=SC2317 # called through wait_until
field_is() { [ "$(cat "$work/field" 2>/dev/null)" = "$1" ]; }

# One press: the milliseconds from the press to the field's last change, once it shows TEXT
# ("-" when it did not in time).
one_press() { # text times-file
    local start
    start=$(date +%s%N)
    xdotool key shift+Pause
    if wait_until 50 field_is "$1"; then
        sleep 0.3 # the press done: its clipboard given back, the layout locked
        echo $((($(tail -n 1 "$work/field.stamps" | cut -d ' ' -f 2) - start) / 1000000)) >>"$2"
    else
        echo "-" >>"$2"
    fi
}

summary() { # file: median, fastest and slowest of its numbers
    local sorted count
    sorted=$(grep -v -x -- - "$1" | sort -n)
    count=$(grep -c . <<<"$sorted")
    echo "median $(sed -n "$(((count + 1) / 2))p" <<<"$sorted") ms, fastest $(head -n 1 <<<"$sorted") ms, slowest $(tail -n 1 <<<"$sorted") ms over $count presses"
}

"$typer_bin" 25 'ntcn' >/dev/null
wait_until 50 field_is ntcn || fail_now "the field did not get the keys"
blocks=3
for _ in $(seq "$blocks"); do
    for i in $(seq "$#"); do
        "${!i}" 2>>"$work/auto.$i.log" &
        auto_pid=$!
        sleep 2 # the keymap read and the dictionaries opened
        for _ in $(seq $(((runs + blocks - 1) / blocks))); do
            one_press "тест" "$work/times.$i"
            one_press "ntcn" "$work/times.$i"
        done
        kill "$auto_pid"
        wait "$auto_pid" 2>/dev/null
        auto_pid=
    done
done

for i in $(seq "$#"); do
    echo "${!i}: replaced text: $(summary "$work/times.$i") ($(grep -c -x -- - "$work/times.$i") without a change)"
done
exit 0
