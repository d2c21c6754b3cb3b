# shellcheck shell=bash
# Shared parts of the tests on sway, on top of lib.sh: sway itself, headless (no screen, no input
# devices, no XWayland), as an unprivileged user, since sway refuses to run as root; a GTK 4 entry,
# a Qt field and foot running bash in it, each focused in turn; screenshots through grim.
# Sourced after lib.sh, never run. $work comes from the script; the conditions are called
# through wait_until.
# shellcheck disable=SC2154,SC2317

sway_user=nimbra-test
field_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py

# Run as root, the script runs again as $sway_user (made when missing), with the same environment;
# the build tree must be readable by it.
run_unprivileged() { # the script's arguments
    [ "$(id -u)" -eq 0 ] || return 0
    require_tools setpriv useradd
    id -u "$sway_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$sway_user" ||
        { echo "SKIP: no user to run sway as"; exit 77; }
    local as_user=(setpriv --reuid="$sway_user" --regid="$sway_user" --init-groups)
    # A build tree under a private home folder is out of the user's reach: skipped, not failed.
    local path
    for path in "$0" "$@" ${XDG_CACHE_HOME:+"$XDG_CACHE_HOME"}; do
        if [ -e "$path" ] && ! "${as_user[@]}" test -r "$path"; then
            echo "SKIP: $sway_user cannot read $path"
            exit 77
        fi
    done
    exec "${as_user[@]}" bash "$0" "$@"
}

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

field_holds() { # text: the field's text (in $work/field) is exactly the text
    [ "$(cat "$work/field" 2>/dev/null; echo .)" = "$1." ]
}

# Ends the field running, if any; sway then focuses whatever is left.
stop_field() {
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
        field_pid=
    fi
}

# A fresh field of the kind holding TEXT, the cursor at its end, focused: gtk4 (a GTK 4 entry),
# password (a GTK 3 password entry) or qt (the Qt text field, $qt_field).
start_field() { # kind text
    stop_field
    rm -f "$work/field"
    printf '%s' "$2" >"$work/start"
    if [ "$1" = qt ]; then
        QT_QPA_PLATFORM=wayland XDG_CACHE_HOME=$work/cache "$qt_field" "$work/field" \
            "$work/start" >/dev/null 2>"$work/field.log" &
    elif [ "$1" = password ]; then
        NO_AT_BRIDGE=1 XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" password \
            "$work/field" "$work/start" 2>"$work/field.log" &
    elif [ "$1" = atk-password ]; then
        # on the accessibility bus, which the other fields are kept off
        env -u NO_AT_BRIDGE -u GTK_A11Y XDG_CACHE_HOME="$work/cache" /usr/bin/python3 "$field_py" \
            atk-password "$work/field" "$work/start" 2>"$work/field.log" &
    else
        GSK_RENDERER=cairo NO_AT_BRIDGE=1 XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" \
            gtk4-entry "$work/field" "$work/start" 2>"$work/field.log" &
    fi
    field_pid=$!
    wait_until 150 field_holds "$2" || fail_now "the $1 field did not start: $(cat "$work/field.log")"
    wait_until 100 focused_window_of "$field_pid" ||
        fail_now "the $1 field never got the focus: $(cat "$work/field.log")"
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

expect_field() { # name text
    if wait_until 30 field_holds "$2"; then
        pass "$1"
    else
        fail "$1: expected «$2», got «$(cat "$work/field")»"
    fi
}

# A screenshot of the whole output, for the one who looks; into $work/shots, or the folder named
# by NIMBRA_SWAY_SCREENSHOTS.
screenshot() { # name
    mkdir -p "${NIMBRA_SWAY_SCREENSHOTS:-$work/shots}"
    grim "${NIMBRA_SWAY_SCREENSHOTS:-$work/shots}/$1.png" 2>/dev/null || true
}
