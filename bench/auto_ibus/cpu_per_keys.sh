#!/usr/bin/env bash
# The IBus engine's CPU time per 1,000 keys: a GTK 3 text view on a private Xvfb (us,ua) typed
# into through ibus-daemon and the engine at a typist's pace, half the lines garbled so that the
# engine repairs as it would for a user, with the accessibility bus up as on a desktop (the engine
# listens there for password fields) unless --no-accessibility. Prints figures; never a test.
#
# Usage: bench/auto_ibus/cpu_per_keys.sh [--no-accessibility] [BUILD_DIR [LINES [DELAY_MS]]]
#        (defaults: build/dev, 60 lines, 70 ms a key)
# Needs what tests/e2e/auto_ibus.sh needs (Xvfb, xdotool, setxkbmap, ibus-daemon, ibus-gtk3,
# python3-gi with GTK 3), at-spi2-core and manpages-uk for the lines.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$here/../..
accessibility=1
if [ "${1:-}" = --no-accessibility ]; then
    accessibility=0
    shift
fi
build=$(realpath "${1:-$source_dir/build/dev}")
lines=${2:-60}
delay=${3:-70}

# $work, $python, $field_py, $window and the rest come from the e2e tests' helpers.
# shellcheck disable=SC2154
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/lib.sh
source "$source_dir/tests/e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/ibus_lib.sh
source "$source_dir/tests/e2e/ibus_lib.sh"
require_tools Xvfb xdotool setxkbmap xmodmap ibus-daemon ibus dbus-daemon
begin_test "engine CPU"
start_x 81 199
setxkbmap -layout us,ua -option grp:shift_caps_switch
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
export GTK_IM_MODULE=ibus XDG_CACHE_HOME=${XDG_CACHE_HOME:-$build/cache}
unset WAYLAND_DISPLAY
if [ "$accessibility" = 1 ]; then
    start_accessibility_bus
    export GTK_A11Y=atspi
else
    # Without a session bus the engine does not look for the accessibility bus.
    export NO_AT_BRIDGE=1 GTK_A11Y=none
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
fi
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    stop_ibus
}
"$python" "$source_dir/bench/repair/build_corpus.py" "$work/corpus" 400 >/dev/null ||
    fail_now "cannot build the lines (manpages-uk installed?)"
start_ibus "$build/auto/ibus/component"
engine_pid=$(pgrep -P "$ibus_pid" -f nimbra-auto-ibus | head -n 1)
[ -n "$engine_pid" ] || fail_now "no engine process under ibus-daemon"
XDG_CACHE_HOME=$work/cache "$python" "$field_py" view "$work/field" /dev/null 2>"$work/field.log" &
field_pid=$!
await_window "$field_pid" 600 "the GTK field" "$work/field.log"
xdotool windowfocus --sync "$window"
sleep 1
xdotool key "$first_layout"
idle_from=$(awk '{print $14 + $15}' "/proc/$engine_pid/stat")
sleep 5
idle_to=$(awk '{print $14 + $15}' "/proc/$engine_pid/stat")
echo "engine idle: $(((idle_to - idle_from) * 1000 / $(getconf CLK_TCK) / 5)) ms CPU a second"
"$python" "$here/type_lines.py" "$work/corpus" "$lines" "$delay" "$engine_pid"
echo "field holds $(wc -m <"$work/field") characters, its last line: $(tail -n 1 "$work/field")"
