# shellcheck shell=bash
# Shared parts of the tests and figures of nimbra-auto's IBus engine, on top of lib.sh: ibus-daemon
# with the engine of a component folder, chosen and running, and fresh GTK 3, GTK 4 and Qt fields
# typed into through it as physical keys.
# Sourced after lib.sh (in a private D-Bus session), never run; the script sets $qt_field (the
# built fix_field) before it starts a Qt field.
# $work and $qt_field come from the script; the conditions are called through wait_until.
# shellcheck disable=SC2154,SC2317

field_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py
python=/usr/bin/python3

# Runs the script again in a D-Bus session of its own (ibus-daemon and its clients meet there),
# gone with it; returns at once when it is in one already.
enter_private_session() { # the script's arguments
    if [ -z "${NIMBRA_IBUS_SESSION:-}" ]; then
        NIMBRA_IBUS_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    [ -n "${panel_pid:-}" ] && kill "$panel_pid" 2>/dev/null
    stop_ibus
}

# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- ibus-daemon and the engine:"
    tail -n 20 "$work/ibus.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

# Caps Lock gives ISO_First_Group and Shift+Caps Lock ISO_Last_Group: the group keys that set the
# engine's layout, us (the first) or ua (the last).
first_layout=66

# A private Xvfb with those group keys; the daemon's address file, its settings (in memory) and
# the exceptions file in the scratch folder; the dictionaries' cache is the caller's
# (XDG_CACHE_HOME, which ctest sets to the build tree's).
start_ibus_session() {
    start_x 81 199
    setxkbmap -layout us -option grp:shift_caps_switch ||
        fail_now "setxkbmap cannot set the group keys"
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
    export GTK_IM_MODULE=ibus QT_IM_MODULE=ibus NO_AT_BRIDGE=1 GTK_A11Y=none
    # The engine's sockets (nimbra-fix's, nimbra-auto's control) in a run-time folder of its own.
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY
}

# The engine's answer to a command on nimbra-auto's control socket, which it holds where no X11
# daemon does: the state line's first two fields ("running layout=us").
control() { # command
    /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(2)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode() + b"\n")
print(" ".join(s.makefile(encoding="utf-8").readline().rstrip("\n").split("\t")[:2]))
' "$XDG_RUNTIME_DIR/nimbra/auto.socket" "$1" 2>/dev/null
}

daemon_answers() {
    ibus address >/dev/null 2>&1
}

engine_is_nimbra() {
    [ "$(ibus engine 2>/dev/null)" = nimbra ]
}

# ibus-daemon with the engines of the component folder, nimbra chosen and its program running.
start_ibus() { # component-folder
    # Under the sanitizers the engine's reports go to files of their own: the daemon keeps no
    # output of the programs it starts.
    IBUS_COMPONENT_PATH=$1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:log_path=$work/engine-asan} \
        ibus-daemon --cache=none --single --panel=disable \
        --emoji-extension=disable --address="unix:tmpdir=$work" >>"$work/ibus.log" 2>&1 &
    ibus_pid=$!
    wait_until 100 daemon_answers ||
        fail_now "ibus-daemon did not start"
    # The daemon starts the engine's program when the engine is chosen, and the choice holds
    # once the program has answered.
    wait_until 150 try_engine || fail_now "ibus cannot choose the engine nimbra"
}

try_engine() {
    engine_is_nimbra || { ibus engine nimbra >/dev/null 2>&1 && false; } || engine_is_nimbra
}

# shellcheck disable=SC2317 # called from stop_programs too
stop_ibus() {
    [ -n "${ibus_pid:-}" ] || return 0
    local -a engines
    mapfile -t engines < <(pgrep -P "$ibus_pid")
    kill "$ibus_pid" 2>/dev/null
    wait "$ibus_pid" 2>/dev/null
    ibus_pid=
    # The engine, the daemon's child, ends with the daemon's bus.
    wait_until 50 gone "${engines[@]}" || fail "the engine did not end with ibus-daemon"
    if compgen -G "$work/engine-asan.*" >/dev/null; then
        fail "the engine's sanitizer report: $(head -n 20 "$work"/engine-asan.*)"
        rm -f "$work"/engine-asan.*
    fi
}

gone() { # pid...
    local pid
    for pid in "$@"; do
        ! kill -0 "$pid" 2>/dev/null || return 1
    done
}

field_holds() { # text: the field's text (in $work/field) is exactly the text
    [ "$(cat "$work/field" 2>/dev/null; echo .)" = "$1." ]
}

# The field's input context is the engine's once a key typed on ua comes out Ukrainian: until
# GTK has reached the daemon, its keys are typed without IBus.
ibus_types() {
    xdotool key "shift+$first_layout" f
    wait_until 10 field_holds "а" && return 0
    xdotool key BackSpace
    return 1
}

start_field() { # kind: a fresh empty field of the kind, focused, typed into through the engine
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    rm -f "$work/field"
    : >"$work/empty"
    # The fields' own caches (Mesa's shaders) in the scratch folder, not the dictionaries' one.
    if [ "$1" = qt ]; then
        XDG_CACHE_HOME=$work/cache "$qt_field" "$work/field" "$work/empty" >"$work/stamps" \
            2>"$work/field.log" &
    elif [ "$1" = gtk4-entry ] || [ "$1" = gtk4-view ]; then
        XDG_CACHE_HOME=$work/cache GSK_RENDERER=cairo "$python" "$field_py" "$1" "$work/field" \
            "$work/empty" 2>"$work/field.log" &
    else
        XDG_CACHE_HOME=$work/cache "$python" "$field_py" "$1" "$work/field" "$work/empty" \
            2>"$work/field.log" &
    fi
    field_pid=$!
    await_window "$field_pid" 600 "the GTK field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    wait_until 100 field_holds "" || fail_now "the GTK field did not start"
    if [ "$1" != password ]; then
        wait_until 150 ibus_types || fail_now "the GTK field's keys never reached the engine"
        xdotool key BackSpace
        wait_until 50 field_holds "" || fail_now "BackSpace did not reach the field"
    fi
    xdotool key "$first_layout"
}

type_keys() { # text: typed key by key as the us keymap has it, as a user's keyboard sends them
    xdotool type --delay 20 "$1"
}

expect_field() { # name text
    if wait_until 50 field_holds "$2"; then
        pass "$1"
    else
        fail "$1: expected «$2», got «$(cat "$work/field")»"
    fi
}

