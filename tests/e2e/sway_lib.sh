# shellcheck shell=bash
# Shared parts of the tests on sway, on top of lib.sh and wayland_lib.sh (sourced here): sway
# itself, headless (no screen, no input devices, no XWayland), as an unprivileged user, since sway
# refuses to run as root; which window it focuses; screenshots through grim.
# Sourced after lib.sh, never run. $work comes from the script; the conditions are called
# through wait_until.
# shellcheck disable=SC2154,SC2317

# shellcheck source-path=SCRIPTDIR source=wayland_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wayland_lib.sh"
field_env=(NO_AT_BRIDGE=1)

sway_answers() {
    swaymsg -t get_version >/dev/null 2>&1
}

# sway on a private run-time folder, with WAYLAND_DISPLAY and SWAYSOCK set for what follows.
start_sway() {
    export XDG_RUNTIME_DIR=$work/runtime HOME=$work XDG_CONFIG_HOME=$work/config
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf 'xwayland disable\noutput HEADLESS-1 resolution 1024x768\n' >"$work/sway.config"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    local deadline=$((SECONDS + 10 * time_scale))
    until SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1) &&
        [ -n "$SWAYSOCK" ]; do
        if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$sway_pid" 2>/dev/null; then
            echo "SKIP: sway did not start: $(tail -n 3 "$work/sway.log")"
            exit 77
        fi
        sleep 0.05
    done
    export SWAYSOCK
    WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]" | head -n 1)")
    export WAYLAND_DISPLAY
    unset DISPLAY
    wait_until 100 sway_answers || fail_now "sway does not answer: $(tail -n 3 "$work/sway.log")"
}

stop_sway() {
    [ -n "${sway_pid:-}" ] && kill "$sway_pid" 2>/dev/null
}

focused_app() {
    swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("focused") and ("app_id" in n or "window_properties" in n):
        return n.get("app_id") or ""
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        r = walk(c)
        if r is not None:
            return r
    return None
print(walk(json.load(sys.stdin)) or "")'
}

app_focused() { # app_id
    [ "$(focused_app)" = "$1" ]
}

focused_window_of() { # pid
    swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("focused") and ("app_id" in n or "window_properties" in n):
        return n.get("pid")
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        r = walk(c)
        if r is not None:
            return r
    return None
sys.exit(0 if walk(json.load(sys.stdin)) == int(sys.argv[1]) else 1)' "$1"
}

# A screenshot of the whole output, for the one who looks; into $work/shots, or the folder named
# by NIMBRA_SWAY_SCREENSHOTS.
screenshot() { # name
    mkdir -p "${NIMBRA_SWAY_SCREENSHOTS:-$work/shots}"
    grim "${NIMBRA_SWAY_SCREENSHOTS:-$work/shots}/$1.png" 2>/dev/null || true
}
