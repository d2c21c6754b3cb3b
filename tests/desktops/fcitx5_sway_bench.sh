#!/usr/bin/env bash
# The repair-as-you-type benchmark's typist (bench/auto/run_bench.py) through nimbra-auto's fcitx5
# addon on sway, headless: fcitx5 sway's input method with the keyboards us and ua, the
# benchmark's GTK 3 text view a Wayland client reaching it through fcitx5's GTK 3 module, the keys
# sent through sway's virtual keyboard (virtual_keys). Prints run_bench.py's figures; the X11
# daemon's on the same lines come from run_bench.py itself (--programs nimbra-auto --targets gtk,
# the same --lines and --delay).
# Usage: tests/desktops/fcitx5_sway_bench.sh [BUILD_DIR [run_bench.py's options...]]
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "${1:-$here/../../build/dev}")
shift || true
e2e=$here/../e2e
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/ibus_lib.sh
source "$e2e/ibus_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/sway_lib.sh
source "$e2e/sway_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/fcitx5_lib.sh
source "$e2e/fcitx5_lib.sh"
require_tools sway swaymsg fcitx5 fcitx5-remote dbus-run-session dbus-send Xvfb setxkbmap
if [ ! -x "$build/bench/auto/auto_typer" ] || [ ! -x "$build/tests/e2e/virtual_keys" ] ||
    [ ! -e "$build/auto/fcitx5/nimbra-auto-fcitx5.so" ]; then
    echo "SKIP: no dev build in $build (auto_typer, virtual_keys, nimbra-auto-fcitx5)"
    exit 77
fi
run_unprivileged "$build" "$@"
enter_private_session "$build" "$@"
begin_test "fcitx5 sway bench"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_typist
    [ -n "${fcitx_pid:-}" ] && kill "$fcitx_pid" 2>/dev/null
    stop_sway
}

start_sway
export XDG_DATA_HOME=$work/data GTK_IM_MODULE=fcitx NO_AT_BRIDGE=1 GTK_A11Y=none
# The seat's keyboard first (sway 1.7 ends when an input method grabs the keyboard of a seat
# that has none), held for as long as fcitx5 runs.
start_typist "$build/tests/e2e/virtual_keys" us "" -
keys key:Shift_L
start_fcitx5 "$build/auto/fcitx5" wayland,waylandim,dbus,dbusfrontend,keyboard,nimbra-auto
fcitx5-remote -s keyboard-us
/usr/bin/python3 "$here/../../bench/auto/run_bench.py" --programs nimbra-auto-fcitx5 \
    --targets gtk --typer "$build/bench/auto/auto_typer" \
    --kwin-keys "$build/tests/e2e/virtual_keys" \
    --engine-control "$XDG_RUNTIME_DIR/nimbra/auto.socket" --engine-pid "$fcitx_pid" "$@"
