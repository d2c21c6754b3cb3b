#!/usr/bin/env bash
# How fast nimbra-fix replaces a selection: the time from its start to the last change of a Qt
# text field of another process (tests/e2e/fix_field), and to the end of the process, in a
# private Xvfb. Two builds can be run side by side, in turn, so both meet the same machine;
# prints the median, the fastest and the slowest run of each, in milliseconds. The X server's
# keyboard has the layouts of NIMBRA_BENCH_LAYOUTS when it is set ("us,ua"), so that nimbra-fix
# reads them from the server's keymap; else the server's US layout alone, and nimbra-fix compiles
# its fallback layouts from xkeyboard-config.
# Usage: [NIMBRA_BENCH_LAYOUTS=us,ua] fix_latency.sh FIX_FIELD RUNS NIMBRA_FIX [OTHER_NIMBRA_FIX]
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
if [ -n "${NIMBRA_BENCH_LAYOUTS:-}" ]; then
    setxkbmap -layout "$NIMBRA_BENCH_LAYOUTS" || fail_now "setxkbmap cannot set $NIMBRA_BENCH_LAYOUTS"
fi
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

# One run: selects the field's text and repairs it (each run turns it the other way); appends
# the milliseconds from the start to the field's last change ("-" when it did not change) to
# the file of times, and those to the end of the process to the file of exits.
one_run() { # nimbra-fix times-file exits-file
    xdotool key ctrl+a
    sleep 0.2
    local before start ended
    before=$(wc -l <"$work/field.stamps")
    start=$(date +%s%N)
    "$1" 2>/dev/null
    ended=$(date +%s%N)
    echo $(((ended - start) / 1000000)) >>"$3"
    sleep 0.2
    if [ "$(wc -l <"$work/field.stamps")" -gt "$before" ]; then
        echo $((($(tail -n 1 "$work/field.stamps" | cut -d ' ' -f 2) - start) / 1000000)) >>"$2"
    else
        echo "-" >>"$2"
    fi
}

summary() { # file: median, fastest and slowest of its numbers
    local sorted count
    sorted=$(grep -v -x -- - "$1" | sort -n)
    count=$(grep -c . <<<"$sorted")
    echo "median $(sed -n "$(((count + 1) / 2))p" <<<"$sorted") ms, fastest $(head -n 1 <<<"$sorted") ms, slowest $(tail -n 1 <<<"$sorted") ms over $count runs"
}

for _ in $(seq "$runs"); do
    for i in $(seq "$#"); do
        one_run "${!i}" "$work/times.$i" "$work/exits.$i"
    done
done

for i in $(seq "$#"); do
    echo "${!i}: replaced text: $(summary "$work/times.$i") ($(grep -c -x -- - "$work/times.$i") without a change)"
    echo "${!i}: process ended: $(summary "$work/exits.$i")"
done
exit 0
