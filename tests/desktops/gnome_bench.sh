#!/usr/bin/env bash
# The repair-as-you-type benchmark's typist (bench/auto/run_bench.py) through the IBus engine on
# GNOME Shell 43 headless, the engine the only input source: run_bench.py --desktop gnome inside
# the session, its keys sent through Mutter's remote desktop into a GTK 3 text view on Wayland.
# Prints run_bench.py's figures; the X11 daemon's on the same lines come from run_bench.py itself
# (--programs nimbra-auto --targets gtk, the same --lines and --delay).
# Usage: tests/desktops/gnome_bench.sh [BUILD_DIR [run_bench.py's options...]]
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "${1:-$here/../../build/dev}")
shift || true
e2e=$here/../e2e
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/wayland_lib.sh
source "$e2e/wayland_lib.sh"
# shellcheck source-path=SCRIPTDIR source=gnome_lib.sh
source "$here/gnome_lib.sh"
require_tools gnome-shell ibus-daemon dbus-run-session dbus-daemon gsettings gdbus Xvfb setxkbmap
if [ ! -x "$build/bench/auto/auto_typer" ] || [ ! -e "$build/auto/ibus/component/nimbra-auto.xml" ]
then
    echo "SKIP: no dev build in $build (auto_typer, nimbra-auto-ibus)"
    exit 77
fi
run_unprivileged "$build" "$@"
enter_gnome_session "$build" "$@"
begin_test "gnome bench"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_gnome
}

start_gnome "$build/auto/ibus/component"
/usr/bin/python3 "$here/../../bench/auto/run_bench.py" --desktop gnome --programs nimbra-auto-ibus \
    --targets gtk --typer "$build/bench/auto/auto_typer" "$@"
