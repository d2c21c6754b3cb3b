#!/usr/bin/env bash
# nimbra-auto's IBus engine on sway, headless, set up as the user guide says for sway with IBus
# 1.5.27 (no input-method-v2): ibus-daemon started by the session and the toolkits pointed at it
# (GTK_IM_MODULE=ibus, QT_IM_MODULE=ibus). Physical keys come through the virtual-keyboard
# protocol with a plain us keymap (virtual_keys), so the engine reads real keycodes. In a GTK 4
# entry and a Qt field: repair as you type, the repair key right after putting the word back,
# the repair key on the line and again, nimbra-fix's shortcut handed to the engine, a selection
# (Qt, which tells it; GTK 4, which does not, by nimbra-fix); a word typed with Caps Lock on by
# mistake; a password entry untouched, and one that only the accessibility bus tells is a
# password text; the indicator following the layout.
# Usage: auto_sway.sh COMPONENT_DIR QT_FIELD VIRTUAL_KEYS NIMBRA_FIX
# Exit status 77 (skipped) when sway, IBus, GTK 4's bindings or its IBus module are missing, or
# sway does not start.
set -uo pipefail

component_dir=$1
qt_field=$2
keys_bin=$3
fix_bin=$4
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=ibus_lib.sh
source "$here/ibus_lib.sh"
# shellcheck source-path=SCRIPTDIR source=sway_lib.sh
source "$here/sway_lib.sh"
require_tools sway swaymsg grim ibus-daemon ibus dbus-run-session
[ -x "$keys_bin" ] || { echo "SKIP: virtual_keys was not built (libwayland-dev missing)"; exit 77; }
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null ||
    ! compgen -G '/usr/lib/*/gtk-4.0/4.0.0/immodules/libim-ibus.so' >/dev/null; then
    echo "SKIP: gir1.2-gtk-4.0 or ibus-gtk4 is not installed"
    exit 77
fi
run_unprivileged "$@"
enter_private_session "$@"
begin_test "auto sway e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    [ -n "${panel_pid:-}" ] && kill "$panel_pid" 2>/dev/null
    stop_typist
    stop_ibus
    stop_sway
}
# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- sway:"
    tail -n 5 "$work/sway.log"
    echo "--- ibus-daemon and the engine:"
    tail -n 20 "$work/ibus.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

start_sway
# The services the session bus starts (the accessibility bus) put their sockets in the session's
# run-time folder, not in the cache folder they would take without one, which may be another
# user's.
dbus-update-activation-environment XDG_RUNTIME_DIR HOME
export XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
export GTK_IM_MODULE=ibus QT_IM_MODULE=ibus NO_AT_BRIDGE=1 GTK_A11Y=none
start_ibus "$component_dir"

# One keyboard for the whole test, on a plain us keymap: Caps Lock gives ISO_First_Group, Shift+Caps
# Lock the last, the keys that set the engine's layout; both Shift keys together lock Caps Lock.
start_typist "$keys_bin" us grp:shift_caps_switch,shift:both_capslock -
sleep 0.2

# The field's input context is the engine's once a key typed on ua comes out Ukrainian.
engine_types() { # text the field holds
    keys key:shift+ISO_First_Group type:f
    wait_until 10 field_holds "$1а" && return 0
    keys key:BackSpace
    return 1
}

use_first_layout() {
    keys key:ISO_First_Group
}

symbol_is() { # symbol: what the panel was last shown for the layout
    [ "$(cat "$work/symbol" 2>/dev/null)" = "$1" ]
}

if /usr/bin/python3 -c 'import gi; gi.require_version("IBus", "1.0")' 2>/dev/null; then
    /usr/bin/python3 "$here/ibus_panel.py" "$work/symbol" 2>"$work/panel.log" &
    panel_pid=$!
    wait_until 50 test -e "$work/symbol.ready" ||
        fail_now "the panel did not start: $(cat "$work/panel.log")"
fi

for kind in gtk4 qt; do
    start_engine_field "$kind"
    keys "type:ghbdsn cdsn "
    expect_field "$kind: garbled words repaired as they end" "привіт світ "
    screenshot "auto-$kind-typed"
    if [ -n "${panel_pid:-}" ]; then
        wait_until 50 symbol_is ua && pass "$kind: the indicator follows the repair" ||
            fail "$kind: the indicator shows «$(cat "$work/symbol")», not ua"
    fi

    start_engine_field "$kind"
    keys "type:ok ghbdsn "
    wait_until 50 field_holds "ok привіт " || fail "$kind: no repair to undo: $(cat "$work/field")"
    keys key:shift+Pause
    expect_field "$kind: the repair key right after a repair puts the word back" "ok ghbdsn "

    # the word not ended yet, so not repaired as typed: the repair key on the line, then again
    start_engine_field "$kind"
    keys type:ghbdsn key:shift+Pause
    expect_field "$kind: the repair key repairs the line" "привіт"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the line as typed" "ghbdsn"
    "$fix_bin" 2>"$work/errors"
    check "$kind: nimbra-fix through the engine: exit status" "0" "$?"
    expect_field "$kind: nimbra-fix through the engine: repaired" "привіт"
    check "$kind: nimbra-fix through the engine: nothing said" "" "$(cat "$work/errors")"

    # a line typed before the engine was on: pressed again, the text as it was, not the repaired
    # line's last word retyped
    start_engine_field "$kind" "Ghbdsn? cdsn!"
    keys key:shift+Pause
    expect_field "$kind: a whole line repaired by the key" "Привіт, світ!"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the whole line as it was" "Ghbdsn? cdsn!"
done

start_engine_field qt
keys "type:ok ghbdsn" key:shift+Left key:shift+Left key:shift+Left key:shift+Left key:shift+Left \
    key:shift+Left sleep:200 key:shift+Pause
expect_field "qt: the repair key repairs the selection" "ok привіт"
screenshot "auto-qt-selection"

# A GTK 4 entry tells the engine no selection, and a commit would replace it: the key types
# nothing there after keys that select. nimbra-fix, told so by the engine, copies the selection
# with Ctrl+C itself (sway tells it the focused window is no terminal) and repairs it in place.
start_engine_field gtk4
keys "type:ok ghbdsn" key:shift+Left key:shift+Left key:shift+Left key:shift+Left key:shift+Left \
    key:shift+Left sleep:200 key:shift+Pause
sleep 0.3
expect_field "gtk4: the repair key leaves a selection it is not told of" "ok ghbdsn"
"$fix_bin" 2>"$work/errors"
check "gtk4: nimbra-fix on a selection the engine is not told of: exit status" "0" "$?"
expect_field "gtk4: nimbra-fix repairs the selection in place" "ok привіт"
screenshot "auto-gtk4-selection"

# Caps Lock on by mistake (both Shift keys together lock it here): the case turned with the
# layout. The engine cannot switch it off on Wayland (docs/wayland.md): both Shifts again do.
start_engine_field gtk4
keys key:shift+Shift_R "type:Ghbdsn "
expect_field "gtk4: Caps Lock on by mistake: the case turned with the layout" "Привіт "
keys key:shift+Shift_R

start_engine_field password
keys "type:ghbdsn " key:shift+Pause
sleep 0.3
expect_field "a password entry: its keys untouched" "ghbdsn "

# The engine told no purpose, the accessibility bus a password text (as GNOME Shell has a GTK 3
# entry that hides its text): the bus goes first. The entry is a plain one until the engine has it.
start_engine_field atk-password
kill -USR1 "$field_pid"
sleep "$time_scale" # the bus tells the engine of the focus anew
keys "type:ghbdsn "
sleep 0.3
expect_field "a password text on the accessibility bus alone: its keys untouched" "ghbdsn "
keys key:shift+Pause
sleep 0.3
expect_field "a password text on the accessibility bus alone: the repair key left to it" "ghbdsn "

finish
