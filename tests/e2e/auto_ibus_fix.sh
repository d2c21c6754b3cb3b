#!/usr/bin/env bash
# The IBus engine's fix key, and nimbra-fix's shortcut handed to the engine over its socket, in
# GTK 3 and GTK 4 entries and a Qt field of other programs (ibus-daemon on a private D-Bus session,
# keys typed as physical keys into a private Xvfb, as auto_ibus.sh does). The engine repairs the
# word before the cursor, or the selection, in the field's own text, and the press right after
# puts it back; no clipboard is touched. A password field is left alone.
# Usage: auto_ibus_fix.sh COMPONENT_DIR QT_FIELD NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap, IBus, its GTK 3 module or python3's GTK
# 3 bindings are missing.
set -uo pipefail

component_dir=$1
qt_field=$2
fix_bin=$3
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=ibus_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/ibus_lib.sh"
require_tools Xvfb xdotool xclip setxkbmap ibus-daemon ibus dbus-run-session
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
if ! compgen -G '/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so' >/dev/null; then
    echo "SKIP: ibus-gtk3 (IBus's GTK 3 input module) is not installed"
    exit 77
fi
enter_private_session "$@"
begin_test "auto IBus fix key e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${service_pid:-}" ] && kill "$service_pid" 2>/dev/null
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    stop_ibus
}

start_ibus_session
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_ibus "$component_dir"
# the engine's socket is there once it runs
wait_until 50 test -S "$XDG_RUNTIME_DIR/nimbra/ibus.socket" ||
    fail_now "the engine made no socket for nimbra-fix"
printf 'kept' | xclip -selection clipboard
# The desktop's notification service stands in on the session bus the engine reaches.
: >"$work/notifications"
"$python" "$(dirname "${BASH_SOURCE[0]}")/notify_service.py" "$work/notifications" \
    >"$work/service.out" 2>"$work/service.log" &
service_pid=$!
wait_until 30 grep -q '^ready$' "$work/service.out" ||
    fail_now "the notification service did not start: $(cat "$work/service.log")"

press_fix() { # nimbra-fix as a desktop's shortcut runs it
    "$fix_bin" 2>"$work/errors"
    fix_status=$?
}

# shellcheck disable=SC2317 # called through wait_until
notified() {
    [ -s "$work/notifications" ]
}

check_kind() { # kind
    local kind=$1
    # the word typed, not yet ended (so not repaired as typed): the engine's key, then again
    start_field "$kind"
    type_keys 'ghbdsn'
    xdotool key shift+Pause
    expect_field "$kind: the fix key repairs the word before the cursor" "привіт"
    xdotool key shift+Pause
    expect_field "$kind: pressed again, the word as typed" "ghbdsn"

    # the same through nimbra-fix's shortcut, which the engine takes over its socket
    press_fix
    check "$kind: nimbra-fix through the engine: exit status" "0" "$fix_status"
    expect_field "$kind: nimbra-fix through the engine: repaired" "привіт"
    press_fix
    expect_field "$kind: nimbra-fix through the engine, again: undone" "ghbdsn"
    check "$kind: nimbra-fix through the engine: nothing said" "" "$(cat "$work/errors")"

    # a selection: only it changes. GTK tells the engine no selection, and a commit would
    # replace it, so there the engine leaves the key alone and nimbra-fix does it itself (GTK 3
    # offers the selection to X11's primary selection; GTK 4 offers a keyboard selection to none)
    start_field "$kind"
    type_keys 'ok ghbdsn'
    xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
    sleep 0.2
    xdotool key shift+Pause
    if [ "$kind" = qt ]; then
        expect_field "$kind: the fix key repairs the selection" "ok привіт"
    else
        sleep 0.3
        expect_field "$kind: the fix key leaves a selection it is not told of" "ok ghbdsn"
        # and says why, once in the field however often it is pressed
        xdotool key shift+Pause
        wait_until 30 notified
        sleep 0.3
        check "$kind: the fix key says why it did nothing, once" \
            "1 nimbra-auto: the field may hold a selection it has not told the input method" \
            "$(grep -c '' "$work/notifications") $(tail -n 1 "$work/notifications" | cut -d';' -f1)"
        : >"$work/notifications"
    fi
    if [ "$kind" = entry ]; then
        press_fix
        check "$kind: nimbra-fix repairs the selection itself: exit status" "0" "$fix_status"
        expect_field "$kind: nimbra-fix repairs the selection itself" "ok привіт"
    fi
}

check_kind entry
gtk4=
if "$python" -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null &&
    compgen -G '/usr/lib/*/gtk-4.0/4.0.0/immodules/libim-ibus.so' >/dev/null; then
    gtk4=yes
    check_kind gtk4-entry
else
    echo "(no GTK 4 cases: gir1.2-gtk-4.0 or ibus-gtk4 is not installed)"
fi
check_kind qt

# What each field tells the engine of a selection decides who repairs it. A GTK 3 text view tells
# its selection before the next key, so the engine's key repairs it, but nimbra-fix's shortcut
# comes with no key: the engine leaves a selection told before the last key that selected, and
# nimbra-fix repairs it from the primary selection. Qt tells at each key; a GTK 4 entry tells
# neither the engine nor the primary selection: nimbra-fix copies it.
start_field view
type_keys 'ok ghbdsn'
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
xdotool key shift+Pause
expect_field "GTK 3 text view: the fix key repairs the selection it was told of" "ok привіт"
start_field view
type_keys 'ok ghbdsn'
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
sleep 0.2
press_fix
check "GTK 3 text view: nimbra-fix on a selection the engine was not told of: exit status" "0" \
    "$fix_status"
expect_field "GTK 3 text view: nimbra-fix repairs the selection itself" "ok привіт"

start_field qt
type_keys 'ok ghbdsn'
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
sleep 0.2
press_fix
expect_field "qt: nimbra-fix through the engine repairs the selection" "ok привіт"
start_field qt
type_keys 'ghbdsn'
xdotool key shift+Left shift+Right
sleep 0.2
xdotool key shift+Pause
expect_field "qt: a selection made and ended, then the fix key: the line" "привіт"

if [ -n "$gtk4" ]; then
    # the engine is told no selection, nor is the primary selection: nimbra-fix copies it with
    # Ctrl+C; with a selection made and ended, it finds none and says so
    start_field gtk4-entry
    type_keys 'ok ghbdsn'
    xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
    sleep 0.2
    press_fix
    check "GTK 4 entry: nimbra-fix on a selection the engine is not told of: exit status" "0" \
        "$fix_status"
    expect_field "GTK 4 entry: nimbra-fix repairs the selection it copies" "ok привіт"
    start_field gtk4-entry
    type_keys 'ok ghbdsn'
    xdotool key shift+Left shift+Right
    sleep 0.2
    press_fix
    check "GTK 4 entry: nimbra-fix with no selection to find: exit status" "1" "$fix_status"
    check "GTK 4 entry: nimbra-fix says why" "nimbra-fix: the field may hold a selection" \
        "$(grep -o "^nimbra-fix: the field may hold a selection" "$work/errors")"
    sleep 0.3
    expect_field "GTK 4 entry: nimbra-fix changes nothing" "ok ghbdsn"
fi
check "the clipboard has its text" "kept" "$(xclip -selection clipboard -o 2>/dev/null)"

start_field password
type_keys 'ghbdsn'
xdotool key shift+Pause
sleep 0.3
expect_field "a password field: the fix key leaves it alone" "ghbdsn"
stop_ibus

finish
