#!/usr/bin/env bash
# nimbra-auto-ibus, the IBus engine, in GTK 3 and GTK 4 entries and a Qt text field of other
# programs: ibus-daemon on a private D-Bus session finds the engine through the build tree's
# component file (IBUS_COMPONENT_PATH, the registry not cached) and starts it once
# `ibus engine nimbra` chooses it; the keys are typed as physical keys into a private Xvfb. A word
# typed in the wrong layout is repaired as it ends and the engine types on in the repaired word's
# layout; a correct line stays byte for byte; a password entry gets its keys untouched; BackSpace
# after a repair erases its ending key and the repair stays; Shift+Pause right after a repair puts
# the word back, learned once typed on; the desktop's indicator (a stand-in panel) shows the layout
# in use and switches it from its menu, whose entries it keeps marked as a desktop's panel does; a
# word typed on after the focus left and came back is still repaired; the key beside the left
# Shift stays in its word; a client of the test's own hands the keys in IBus's numbering and in
# X's, as IBus's Wayland bridge on KDE does. The same repair is then made with
# BackSpace keys, as for a client without surrounding text. The GTK 4 cases need its bindings.
# Usage: auto_ibus.sh COMPONENT_DIR QT_FIELD   (the folder of the built nimbra-auto.xml, and the
# Qt text field fix_field, for Qt's IBus plug-in)
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap, IBus, its GTK 3 module or python3's GTK
# 3 bindings are missing.
set -uo pipefail

component_dir=$1
qt_field=$2
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=ibus_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/ibus_lib.sh"
require_tools Xvfb xdotool setxkbmap ibus-daemon ibus dbus-run-session
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
if ! compgen -G '/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so' >/dev/null; then
    echo "SKIP: ibus-gtk3 (IBus's GTK 3 input module) is not installed"
    exit 77
fi
enter_private_session "$@"
begin_test "auto IBus e2e"

start_ibus_session

# shellcheck disable=SC2317 # called through wait_until
symbol_is() { # symbol: what the panel was last shown for the layout
    [ "$(cat "$work/symbol" 2>/dev/null)" = "$1" ]
}

# shellcheck disable=SC2317 # called through wait_until
menu_is() { # label: the entries the panel's menu holds checked
    [ "$(cat "$work/symbol.menu" 2>/dev/null)" = "$1" ]
}

expect_menu() { # name label
    if wait_until 50 menu_is "$2"; then
        pass "$1"
    else
        fail "$1: the indicator's menu marks «$(cat "$work/symbol.menu" 2>/dev/null)», not $2"
    fi
}

expect_symbol() { # name symbol
    if wait_until 50 symbol_is "$2"; then
        pass "$1"
    else
        fail "$1: the indicator shows «$(cat "$work/symbol" 2>/dev/null)», not $2"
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

# Return ends the line: the word before it is repaired first, then the view gets the key
start_field view
type_keys 'ok ghbdsn'
xdotool key Return
expect_field "a word ended by Return is repaired before the line breaks" $'ok привіт\n'

# a shortcut goes to the program (Ctrl+A selects all), and the line starts afresh after it
start_field entry
type_keys 'ghbdsn'
xdotool key ctrl+a
type_keys 'cdsn '
expect_field "Ctrl+A goes to the program, and the line starts again" "світ "

# the indicator (a stand-in for the desktop's panel, over IBus's Python bindings): the layout in
# use, and a choice from its menu
if "$python" -c 'import gi; gi.require_version("IBus", "1.0")' 2>/dev/null; then
    "$python" "$(dirname "${BASH_SOURCE[0]}")/ibus_panel.py" "$work/symbol" 2>"$work/panel.log" &
    panel_pid=$!
    wait_until 50 test -e "$work/symbol.ready" ||
        fail_now "the panel did not start: $(cat "$work/panel.log")"
    start_field entry
    expect_symbol "the indicator shows the layout in use" us
    expect_menu "a new field's menu marks the layout in use" us
    type_keys 'ghbdsn '
    expect_symbol "the indicator follows a repair" ua
    expect_menu "the menu follows a repair" ua
    kill -USR1 "$panel_pid"
    expect_symbol "the indicator's menu switches the layout" us
    type_keys 'ok '
    expect_field "typed on the layout chosen from the menu" "привіт ok "

    # chosen from the menu, switched back by a repair, chosen again: a menu that still marks the
    # first choice would ignore the second
    start_field entry
    kill -USR2 "$panel_pid"
    expect_symbol "the menu's second entry chosen" ua
    type_keys 'ljhjuf '
    expect_field "typed on the layout chosen" "дорога "
    type_keys 'hello '
    expect_symbol "a repair switches back" us
    expect_menu "the menu marks the layout the repair switched to" us
    kill -USR2 "$panel_pid"
    expect_symbol "the same entry chosen again" ua
    type_keys 'qqq '
    expect_field "typed on the layout chosen again" "дорога hello ййй "

    # the focus taken from the field and given back, as a click in the menu does, in the middle
    # of a word: the line is still the field's
    start_field entry
    type_keys 'ok ghb'
    wait_until 50 field_holds "ok ghb" || fail_now "the keys did not come out: $(cat "$work/field")"
    xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ {print $4}')"
    xdotool windowfocus --sync "$window"
    type_keys 'dsn '
    expect_field "a word typed on after the focus came back is repaired whole" "ok привіт "
    kill "$panel_pid"
    wait "$panel_pid" 2>/dev/null
    panel_pid=
else
    echo "(no indicator cases: gir1.2-ibus-1.0 is not installed)"
fi

start_field password
type_keys 'ghbdsn '
expect_field "a password entry gets its keys untouched" "ghbdsn "

# The indicator's view of the engine, on nimbra-auto's control socket: the layout it types on,
# and a pause that leaves the typing on its layout with nothing repaired.
start_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair: $(cat "$work/field")"
check "the control socket tells the layout the engine types on" "running layout=ua" "$(control state)"
check "it pauses the engine" "paused" "$(control pause)"
check "paused, the socket says so" "paused layout=ua" "$(control state)"
type_keys 'hello '
expect_field "paused, keys are typed on its layout and nothing is repaired" "привіт руддщ "
check "and resumes it" "running" "$(control resume)"

start_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair to undo: $(cat "$work/field")"
xdotool key BackSpace
expect_field "BackSpace after a repair erases the ending key, the repair stays" "привіт"
start_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair to undo: $(cat "$work/field")"
xdotool key shift+Pause
expect_field "Shift+Pause right after a repair puts the word back" "ghbdsn "
check "the word is not learned before typing on" "" \
    "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
type_keys 'ghbdsn '
expect_field "a word kept after its undo is left alone" "ghbdsn ghbdsn "
check "the word kept is learned" "ghbdsn" "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
xdotool key BackSpace
expect_field "BackSpace after a word not repaired erases" "ghbdsn ghbdsn"
# Caps Lock on by mistake: the case turned with the layout, and Caps Lock switched off through
# XKB, as the engine serves an X display; capitals typed on purpose leave it on.
caps_lock() { xset q | sed -n 's/.*Caps Lock: *\([a-z]*\).*/\1/p'; }
# shellcheck disable=SC2317 # called through wait_until
caps_lock_is() { [ "$(caps_lock)" = "$1" ]; }
set_caps_lock() { # on|off: XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask or 0)
    "$python" -c 'import ctypes, sys; x = ctypes.CDLL("libX11.so.6"); d = x.XOpenDisplay(None)
x.XkbLockModifiers(d, 0x100, 2, 2 if sys.argv[1] == "on" else 0); x.XCloseDisplay(d)' "$1"
    wait_until 20 caps_lock_is "$1" || fail_now "Caps Lock did not go $1"
}
if command -v xset >/dev/null; then
    start_field entry
    set_caps_lock on
    type_keys 'ghbdsn '
    expect_field "capitals meant, Caps Lock on: repaired in capitals" "ПРИВІТ "
    check "capitals meant: Caps Lock stays on" on "$(caps_lock)"
    set_caps_lock off
    start_field entry
    set_caps_lock on
    type_keys 'Ghbdsn '
    expect_field "Caps Lock on by mistake: the case turned with the layout" "Привіт "
    wait_until 20 caps_lock_is off
    check "Caps Lock on by mistake: switched off after the repair" off "$(caps_lock)"
    start_field entry
    set_caps_lock on
    type_keys 'Ghbdsn'
    xdotool key shift+Pause
    expect_field "Caps Lock on by mistake: the repair key turns the line's case" "Привіт"
    wait_until 20 caps_lock_is off
    check "Caps Lock on by mistake: switched off after the repair key's repair" off "$(caps_lock)"
else
    echo "(no Caps Lock cases: xset is missing)"
fi
# --- the other clients: a repair, and its undo (which learns the word: each client has its own)
check_client() { # name kind keys repaired
    start_field "$2"
    type_keys "ok $3 "
    expect_field "$1: a garbled word repaired" "ok $4 "
    xdotool key shift+Pause
    expect_field "$1: Shift+Pause right after a repair puts the word back" "ok $3 "
}
# GTK 4 where it is there
if "$python" -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null &&
    compgen -G '/usr/lib/*/gtk-4.0/4.0.0/immodules/libim-ibus.so' >/dev/null; then
    check_client "GTK 4" gtk4-entry cdsn світ
else
    echo "(no GTK 4 cases: gir1.2-gtk-4.0 or ibus-gtk4 is not installed)"
fi
# Qt's own IBus plug-in
check_client Qt qt ltym день

# the key beside the left Shift: "/" on ua, "<" on us, a part of the word, and typed as the user
# typed it when the word is repaired
start_field entry
xdotool key "shift+$first_layout"
type_keys 'Qt'
xdotool key 94
type_keys 'KDE is good '
expect_field "the key beside the left Shift stays in the word, as typed" "Qt/KDE is good "

# a client of its own, which hands the engine its keys in either numbering: IBus's, and X's as
# IBus's Wayland bridge on KDE hands them (words not learned above)
if "$python" -c 'import gi; gi.require_version("IBus", "1.0")' 2>/dev/null &&
    command -v xmodmap >/dev/null; then
    client_py=$(dirname "${BASH_SOURCE[0]}")/ibus_client.py
    check "keycodes as IBus numbers them" "просто книга " "$("$python" "$client_py" type 0 'ghjcnj rybuf ')"
    check "keycodes 8 higher, as IBus's Wayland bridge on KDE hands them" "просто книга " \
        "$("$python" "$client_py" type 8 'ghjcnj rybuf ')"
    # the bridge's next field, which the engine goes on in: its line no part of the last field's
    check "through the bridge, a field's first word after another field's line" \
        "просто книга |просто " "$("$python" "$client_py" type 8 'ghjcnj rybuf ' 'ghjcnj ')"
else
    echo "(no cases of keycodes in either numbering: gir1.2-ibus-1.0 or xmodmap is missing)"
fi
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
xdotool key shift+Pause
expect_field "with BackSpace keys: undone" "ok ghbdsn "
start_field view
type_keys 'ok ltym'
xdotool key Return
expect_field "with BackSpace keys: Return after the repair" $'ok день\n'
check_client "with BackSpace keys, Qt" qt cdsn світ
stop_ibus

finish
