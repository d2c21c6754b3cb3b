#!/usr/bin/env bash
# The NIMBRA window on a Wayland desktop that Debian 12's Qt would open through XWayland (GNOME
# names itself in XDG_CURRENT_DESKTOP), here sway, headless, with no XWayland at all: the window
# must come up natively, 800 x 600, and print its width.
# Usage: window_sway.sh NIMBRA
# Exit status 77 (skipped) when sway or Qt's Wayland plug-in is missing, or sway does not start.
set -uo pipefail

nimbra_bin=$1
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=sway_lib.sh
source "$here/sway_lib.sh"
require_tools sway swaymsg grim
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
    { echo "SKIP: qt6-wayland is not installed"; exit 77; }
run_unprivileged "$@"
begin_test "window sway e2e"
# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${nimbra_pid:-}" ] && kill "$nimbra_pid" 2>/dev/null
    stop_sway
}
start_sway

XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland "$nimbra_bin" >"$work/out" 2>"$work/err" &
nimbra_pid=$!
# shellcheck disable=SC2317 # called through wait_until
window_shown() {
    swaymsg -r -t get_tree | grep -q '"app_id": "io.github.nimbra.Nimbra"'
}
if wait_until 150 window_shown; then
    pass "a native window on a desktop that names itself GNOME"
else
    fail "no native window: $(head -n 3 "$work/err")"
fi
wait_until 50 grep -q . "$work/out"
check "it prints its width" "800" "$(head -n 1 "$work/out")"
size=$(swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "io.github.nimbra.Nimbra":
        return n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        r = walk(c)
        if r:
            return r
w = walk(json.load(sys.stdin))
print("%dx%d" % (w["window_rect"]["width"], w["window_rect"]["height"]) if w else "")')
check "its size" "800x600" "$size"
screenshot window

finish
