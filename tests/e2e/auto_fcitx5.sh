#!/usr/bin/env bash
# nimbra-auto's fcitx5 addon in GTK 3 entries and a Qt field of other programs: fcitx5 on a
# private D-Bus session and Xvfb, its group holding the keyboards us and ua, loads the addon from
# the build tree (FCITX_ADDON_DIRS, the addon's file in the scratch folder's XDG_DATA_HOME); the
# fields talk to it through fcitx5's GTK 3 and Qt 6 input modules, and the keys are typed as
# physical keys. Words
# typed in the wrong layout are repaired as they end and typed on in the repaired words' layout,
# whose keyboard fcitx5 then shows; a correct line stays byte for byte; a shortcut goes to the
# program; a password entry gets its keys untouched; BackSpace after a repair erases its ending
# key and the repair stays; Shift+Pause right after a repair puts the word back, and pressed with
# nothing just repaired, repairs the line before the cursor; nimbra-fix's shortcut is handed to the
# addon over its socket; a selection the field tells is repaired by the key, one it does not tell
# left; nimbra-auto's control socket tells the addon's layout and pauses it.
# Usage: auto_fcitx5.sh ADDON_DIR NIMBRA_FIX QT_FIELD   (the folder of the built
# nimbra-auto-fcitx5.so, with addon/; the nimbra-fix to hand its press over; the Qt text field
# fix_field, for fcitx5's Qt 6 module, whose cases are skipped without it)
# Exit status 77 (skipped) when Xvfb, xdotool, fcitx5, its GTK 3 module or python3's GTK 3
# bindings are missing.
set -uo pipefail

addon_dir=$1
fix_bin=$2
qt_field=$3
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=ibus_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/ibus_lib.sh"
# shellcheck source-path=SCRIPTDIR source=fcitx5_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fcitx5_lib.sh"
require_tools Xvfb xdotool xclip setxkbmap fcitx5 fcitx5-remote dbus-run-session dbus-send
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
if ! compgen -G '/usr/lib/*/gtk-3.0/3.0.0/immodules/im-fcitx5.so' >/dev/null; then
    echo "SKIP: fcitx5-frontend-gtk3 (fcitx5's GTK 3 input module) is not installed"
    exit 77
fi
enter_private_session "$@"
begin_test "auto fcitx5 e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    [ -n "${fcitx_pid:-}" ] && kill "$fcitx_pid" 2>/dev/null
}

# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- fcitx5 and the addon:"
    tail -n 20 "$work/fcitx5.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

start_x 81 199
setxkbmap -layout us || fail_now "setxkbmap cannot set the layout"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
export GTK_IM_MODULE=fcitx NO_AT_BRIDGE=1 GTK_A11Y=none
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

# Only what the test needs: the D-Bus front end GTK's module talks to, X11 and the keyboards,
# beside the addon; no panel, tray or notification.
start_fcitx5 "$addon_dir" dbus,dbusfrontend,xcb,keyboard,nimbra-auto

# The entry's keys go through fcitx5 once a key typed on ua comes out Ukrainian: until GTK's
# module has reached fcitx5, its keys are typed without it.
# shellcheck disable=SC2317 # called through wait_until
fcitx_types() {
    fcitx5-remote -s keyboard-ua
    xdotool key f
    wait_until 10 field_holds "а" && return 0
    xdotool key BackSpace
    return 1
}

start_fcitx_field() { # kind: a fresh empty field of the kind, focused, typed into on us
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    rm -f "$work/field"
    : >"$work/empty"
    if [ "$1" = qt ]; then
        QT_IM_MODULE=fcitx XDG_CACHE_HOME=$work/cache "$qt_field" "$work/field" "$work/empty" \
            >/dev/null 2>"$work/field.log" &
    else
        XDG_CACHE_HOME=$work/cache "$python" "$field_py" "$1" "$work/field" "$work/empty" \
            2>"$work/field.log" &
    fi
    field_pid=$!
    await_window "$field_pid" 600 "the $1 field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    wait_until 100 field_holds "" || fail_now "the $1 field did not start"
    if [ "$1" != password ]; then
        wait_until 150 fcitx_types || fail_now "the $1 field's keys never reached fcitx5"
        xdotool key BackSpace
        wait_until 50 field_holds "" || fail_now "BackSpace did not reach the field"
    fi
    fcitx5-remote -s keyboard-us
    wait_until 50 input_method_is keyboard-us || fail_now "fcitx5 did not switch to keyboard-us"
}

start_fcitx_field entry
type_keys 'ghbdsn cdsn '
# the second word typed on ua already: the addon switched the layout with the repair
expect_field "garbled words repaired, then typed on the repaired layout" "привіт світ "
if wait_until 50 input_method_is keyboard-ua; then
    pass "fcitx5 shows the repaired word's keyboard"
else
    fail "fcitx5 shows $(fcitx5-remote -n), not keyboard-ua, after a repair to ua"
fi

start_fcitx_field entry
type_keys 'So it goes, I think: fine? Yes! '
expect_field "a correct line stays byte for byte" "So it goes, I think: fine? Yes! "

start_fcitx_field entry
type_keys 'Ghbdsn? cdsn! '
expect_field "the key ending a repaired word comes out on its layout" "Привіт, світ! "

# a shortcut goes to the program (Ctrl+A selects all), and the line starts afresh after it
start_fcitx_field entry
type_keys 'ghbdsn'
xdotool key ctrl+a
type_keys 'cdsn '
expect_field "Ctrl+A goes to the program, and the line starts again" "світ "

# A Qt field through fcitx5's Qt 6 module (QT_IM_MODULE=fcitx)
if compgen -G '/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so' \
    >/dev/null; then
    start_fcitx_field qt
    type_keys 'ok ghbdsn cdsn '
    expect_field "Qt: garbled words repaired as they end" "ok привіт світ "
    xdotool key shift+Pause
    expect_field "Qt: Shift+Pause right after a repair puts the word back" "ok привіт cdsn "
else
    echo "(no Qt cases: fcitx5-frontend-qt6 is not installed)"
fi

start_fcitx_field password
fcitx5-remote -s keyboard-us
type_keys 'ghbdsn '
expect_field "a password entry gets its keys untouched" "ghbdsn "

# The indicator's view of the addon, on nimbra-auto's control socket: the layout it types on, and
# a pause that leaves the typing on its layout with nothing repaired.
start_fcitx_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair: $(cat "$work/field")"
check "the control socket tells the layout the addon types on" "running layout=ua" \
    "$(control state)"
check "it pauses the addon" "paused" "$(control pause)"
type_keys 'hello '
expect_field "paused, keys are typed on its layout and nothing is repaired" "привіт руддщ "
check "and resumes it" "running" "$(control resume)"

start_fcitx_field entry
type_keys 'ghbdsn '
wait_until 50 field_holds "привіт " || fail_now "no repair: $(cat "$work/field")"
xdotool key BackSpace
expect_field "BackSpace after a repair erases the ending key, the repair stays" "привіт"

start_fcitx_field entry
type_keys 'ok ghbdsn '
wait_until 50 field_holds "ok привіт " || fail_now "no repair to undo: $(cat "$work/field")"
xdotool key shift+Pause
expect_field "Shift+Pause right after a repair puts the word back" "ok ghbdsn "
type_keys 'ghbdsn '
expect_field "a word kept after its undo is left alone" "ok ghbdsn ghbdsn "
check "the word kept is learned" "ghbdsn" "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"

# the repair key with nothing just repaired: the line before the cursor, through the field's own
# text, and pressed again, put back
start_fcitx_field entry
type_keys 'ok '
xdotool key ctrl+a Right
type_keys 'Ghbdsn'
xdotool key shift+Pause
expect_field "Shift+Pause repairs the line before the cursor" "ok Привіт"
xdotool key shift+Pause
expect_field "pressed again, it puts the line back" "ok Ghbdsn"

# nimbra-fix's shortcut, handed to the addon over its socket: the same fix in the field's own
# text, the clipboard untouched
check "the addon made its socket for nimbra-fix" "yes" \
    "$(test -S "$XDG_RUNTIME_DIR/nimbra/ibus.socket" && echo yes || echo no)"
printf 'kept' | xclip -selection clipboard
"$fix_bin" 2>"$work/errors"
check "nimbra-fix through the addon: exit status" "0" "$?"
expect_field "nimbra-fix through the addon: the line repaired" "ok Привіт"
"$fix_bin" 2>>"$work/errors"
expect_field "nimbra-fix through the addon, again: put back" "ok Ghbdsn"
check "nimbra-fix through the addon: nothing said" "" "$(cat "$work/errors")"
check "nimbra-fix through the addon: the clipboard untouched" "kept" \
    "$(xclip -selection clipboard -o 2>/dev/null)"

# a selection made with Shift+Left: a GTK 3 text view tells it to fcitx5, and the key repairs it
# alone; an entry tells none, and the key leaves it, since its commit would replace it
start_fcitx_field view
type_keys 'ok ghbdsn'
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
sleep 0.2
xdotool key shift+Pause
expect_field "a text view's selection repaired by the key" "ok привіт"
start_fcitx_field entry
type_keys 'ok ghbdsn'
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
sleep 0.2
xdotool key shift+Pause
sleep 0.4
expect_field "an entry's selection, which it does not tell, left by the key" "ok ghbdsn"

# A keyboard of another layout in the group (keyboard-de), with the addon's layouts chosen in
# auto.conf: its keys are that keyboard's, the addon types none of them. (ghbdsn is learned by
# now: another word.)
kill "$fcitx_pid"
wait "$fcitx_pid" 2>/dev/null
mkdir -p "$XDG_CONFIG_HOME/nimbra"
echo 'layouts=us,ua' >"$XDG_CONFIG_HOME/nimbra/auto.conf"
start_fcitx5 "$addon_dir" dbus,dbusfrontend,xcb,keyboard,nimbra-auto keyboard-de
start_fcitx_field entry
fcitx5-remote -s keyboard-de
wait_until 50 input_method_is keyboard-de || fail_now "fcitx5 did not switch to keyboard-de"
type_keys 'zy '
expect_field "keyboard-de's keys are its own" "yz "
fcitx5-remote -s keyboard-us
type_keys 'ghjcnj '
expect_field "back on keyboard-us, the addon repairs again" "yz просто "

finish
