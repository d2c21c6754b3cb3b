#!/usr/bin/env bash
# Figures of nimbra-auto's IBus engine in a Qt text field (Qt's IBus plug-in) under a private Xvfb
# and ibus-daemon: the time from the key that ends a garbled word to the field's change that shows
# it repaired, beside the time of a plain key (what xdotool's start and the client take alone);
# the engine's resident memory after typing; and its processor time while idle for ten seconds.
# Times run from just before xdotool is started to the field's own stamp of its change.
# Usage: bench/auto_ibus/latency.sh COMPONENT_DIR QT_FIELD [ROUNDS]
#   e.g. XDG_CACHE_HOME=build/dev/test-cache bench/auto_ibus/latency.sh \
#            build/dev/auto/ibus/component build/dev/tests/e2e/fix_field
set -uo pipefail

component_dir=$(realpath "$1")
# shellcheck disable=SC2034 # for ibus_lib.sh's Qt field
qt_field=$(realpath "$2")
rounds=${3:-5}
e2e=$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=ibus_lib.sh
source "$e2e/ibus_lib.sh"
require_tools Xvfb xdotool setxkbmap ibus-daemon ibus dbus-run-session
enter_private_session "$@"
begin_test "IBus engine figures"
start_ibus_session
start_ibus "$component_dir"
engine=$(pgrep -P "$ibus_pid" | head -n 1)

stamp_after() { # ns: the field's last change stamp (fix_field prints "changed NS")
    tail -n 1 "$work/stamps" | awk '{print $2}'
}

# Microseconds from just before the key to the field holding the text, into the file.
time_key() { # key text file
    : >"$work/stamps"
    local t0
    t0=$(date +%s%N)
    xdotool key "$1"
    wait_until 50 field_holds "$2" || return 1
    echo $((($(stamp_after) - t0) / 1000)) >>"$3"
}

summary() { # name file
    sort -n "$2" | awk -v name="$1" '{a[NR] = $1}
        END {printf "%s: %d keys, median %.1f ms, 90th percentile %.1f ms\n", name, NR,
             a[int((NR + 1) / 2)] / 1000, a[int(NR * 0.9)] / 1000}'
}

keys=(ghbdsn cdsn ltym ljhjuf dtxthz rybuf ghjcnj vfnb)
repaired=(привіт світ день дорога вечеря книга просто мати)
start_field qt
text=""
: >"$work/repairs"
: >"$work/plain"
for _ in $(seq "$rounds"); do
    for i in "${!keys[@]}"; do
        xdotool key "$first_layout"
        type_keys "${keys[$i]}"
        wait_until 50 field_holds "$text${keys[$i]}" || fail_now "the keys did not come out"
        text="$text${repaired[$i]} "
        time_key space "$text" "$work/repairs" || fail_now "not repaired: $(cat "$work/field")"
        # a plain key on ua, then BackSpace
        time_key a "${text}ф" "$work/plain" || fail_now "the plain key did not come out"
        xdotool key BackSpace
        wait_until 50 field_holds "$text" || fail_now "BackSpace did not erase"
    done
done
summary "word end to the repaired word" "$work/repairs"
summary "a plain key" "$work/plain"
echo "engine resident memory: $(($(ps -o rss= -p "$engine") / 1024)) MiB"
ticks=$(awk '{print $14 + $15}' "/proc/$engine/stat")
sleep 10
echo "engine processor time in 10 s idle: $(($(awk '{print $14 + $15}' "/proc/$engine/stat") - ticks)) ticks"
stop_ibus
