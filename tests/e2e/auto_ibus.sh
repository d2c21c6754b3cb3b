#!/usr/bin/env bash
# nimbra-auto-ibus, the IBus engine, in GTK 3 and GTK 4 entries and a Qt text field of other
# programs: ibus-daemon on a private D-Bus session finds the engine through the build tree's
# component file (IBUS_COMPONENT_PATH, the registry not cached) and starts it once
# `ibus engine nimbra` chooses it; the keys are typed as physical keys into a private Xvfb. A word
# typed in the wrong layout is repaired as it ends and the engine types on in the repaired word's
# layout; a correct line stays byte for byte; a password entry gets its keys untouched; BackSpace
# right after a repair puts the word back and learns it. The same repair is then made with
# BackSpace keys, as for a client without surrounding text. The GTK 4 cases need its bindings.
# Usage: auto_ibus.sh COMPONENT_DIR QT_FIELD   (the folder of the built nimbra-auto.xml, and the
# Qt text field fix_field, for Qt's IBus plug-in)
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap, IBus, its GTK 3 module or python3's GTK
# 3 bindings are missing.
# shellcheck disable=SC2317 # the conditions below are called through wait_until
set -uo pipefail

component_dir=$1
qt_field=$2
field_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py
gtk4_field_py=$(dirname "${BASH_SOURCE[0]}")/auto_ibus_gtk4_field.py
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb xdotool setxkbmap ibus-daemon ibus dbus-run-session
python=/usr/bin/python3
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
if ! compgen -G '/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so' >/dev/null; then
    echo "SKIP: ibus-gtk3 (IBus's GTK 3 input module) is not installed"
    exit 77
fi
# ibus-daemon and its clients meet on a session bus of their own, gone with the test.
if [ -z "${NIMBRA_AUTO_IBUS_SESSION:-}" ]; then
    NIMBRA_AUTO_IBUS_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
begin_test "auto IBus e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    stop_ibus
}

# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- ibus-daemon and the engine:"
    tail -n 20 "$work/ibus.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

start_x 81 199
# Caps Lock gives ISO_First_Group and Shift+Caps Lock ISO_Last_Group: the group keys that set the
# engine's layout, us (the first) or ua (the last), before each case.
setxkbmap -layout us -option grp:shift_caps_switch || fail_now "setxkbmap cannot set the group keys"
first_layout=66

# The daemon's address file, its settings (in memory) and the exceptions file in the scratch
# folder; the dictionaries' cache is the build tree's (XDG_CACHE_HOME, set by ctest).
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
export GTK_IM_MODULE=ibus QT_IM_MODULE=ibus NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY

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
    if [ "$1" = qt ]; then
        "$qt_field" "$work/field" "$work/empty" >"$work/stamps" 2>"$work/field.log" &
    elif [ "$1" = gtk4 ]; then
        GSK_RENDERER=cairo "$python" "$gtk4_field_py" "$work/field" 2>"$work/field.log" &
    else
        "$python" "$field_py" "$1" "$work/field" "$work/empty" 2>"$work/field.log" &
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

# --- surrounding text (what GTK offers): the garbled words erased and retyped in place
start_ibus "$component_dir"

start_field entry
type_keys 'ghbdsn cdsn '
# the second word typed on ua already: the engine switched its layout with the repair
expect_field "garbled words repaired, then typed on the repaired layout" "привіт світ "

start_field entry
type_keys 'So it goes, I think: fine? Yes! '
expect_field "a correct line stays byte for byte" "So it goes, I think: fine? Yes! "

start_field entry
type_keys 'Ghbdsn? cdsn! '
expect_field "the key ending a repaired word comes out on its layout" "Привіт, світ! "

start_field password
type_keys 'ghbdsn '
expect_field "a password entry gets its keys untouched" "ghbdsn "

start_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair to undo: $(cat "$work/field")"
xdotool key BackSpace
expect_field "BackSpace right after a repair puts the word back" "ghbdsn "
check "the word undone is learned" "ghbdsn" "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
type_keys 'ghbdsn '
expect_field "a learned word is left alone" "ghbdsn ghbdsn "
xdotool key BackSpace
expect_field "BackSpace after a word not repaired erases" "ghbdsn ghbdsn"
# --- the other clients: a repair, and its undo (which learns the word: each client has its own)
check_client() { # name kind keys repaired
    start_field "$2"
    type_keys "ok $3 "
    expect_field "$1: a garbled word repaired" "ok $4 "
    xdotool key BackSpace
    expect_field "$1: BackSpace right after a repair puts the word back" "ok $3 "
}
# GTK 4 where it is there
if "$python" -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null &&
    compgen -G '/usr/lib/*/gtk-4.0/4.0.0/immodules/libim-ibus.so' >/dev/null; then
    check_client "GTK 4" gtk4 cdsn світ
else
    echo "(no GTK 4 cases: gir1.2-gtk-4.0 or ibus-gtk4 is not installed)"
fi
# Qt's own IBus plug-in
check_client Qt qt ltym день
stop_ibus

# --- the same repair with BackSpace keys, as for a client without surrounding text
mkdir "$work/keys-component"
sed 's|--ibus|--ibus --erase-with-keys|' "$component_dir/nimbra-auto.xml" \
    >"$work/keys-component/nimbra-auto.xml"
rm -f "$XDG_DATA_HOME/nimbra/exceptions"
start_ibus "$work/keys-component"
start_field entry
type_keys 'ok ghbdsn '
expect_field "with BackSpace keys: a garbled word repaired" "ok привіт "
xdotool key BackSpace
expect_field "with BackSpace keys: undone" "ok ghbdsn "
stop_ibus

finish
