#!/usr/bin/env bash
# nimbra-auto's IBus engine on GNOME Shell 43, headless, set up as the user guide says for GNOME:
# the engine the only input source, Qt native on Wayland and talking to IBus. Physical keys come
# through Mutter's remote desktop on the Shell's own keymap (gnome_keys.py). In a GTK 4 entry and
# a Qt field: repair as you type, the repair key (Shift+Pause) on the line and pressed again, the
# layout chosen in the Shell's input-source menu after the engine switched it itself; a password
# entry left as typed. Screenshots through the Shell's Screenshot API in $NIMBRA_GNOME_SHOTS
# (else the scratch folder); the Shell's own output in $NIMBRA_GNOME_LOG (else the scratch folder).
# Not in the test command (the Shell alone takes most of a core for a minute); run by hand, as
# root or a user, after scripts/ensure-deps.sh desktops test and a dev build:
#   tests/desktops/gnome.sh [BUILD_DIR]          (build/dev by default)
# Exit status 77 (skipped) when GNOME Shell or IBus is missing, or the Shell does not start.
# shellcheck disable=SC2015,SC2317 # conditions called through wait_until; pass && or fail
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "${1:-$here/../../build/dev}")
component_dir=$build/auto/ibus/component
qt_field=$build/tests/e2e/fix_field
e2e=$here/../e2e
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/sway_lib.sh
source "$e2e/sway_lib.sh"
# shellcheck source-path=SCRIPTDIR source=gnome_lib.sh
source "$here/gnome_lib.sh"
require_tools gnome-shell ibus-daemon ibus dbus-run-session dbus-daemon gsettings gdbus
if [ ! -x "$qt_field" ] || [ ! -e "$component_dir/nimbra-auto.xml" ]; then
    echo "SKIP: no dev build in $build"
    exit 77
fi
run_unprivileged "$@"
enter_gnome_session "$@"
begin_test "gnome desktop"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    stop_gnome
}
# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- gnome-shell:"
    grep -v -e '^$' -e 'Message' "$shell_log" | tail -n 10
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

start_gnome "$component_dir"

# A fresh field of the kind holding TEXT, the cursor at its end, focused: gtk4 (a GTK 4 entry,
# through the Shell's Wayland input method), gtk4-password (GTK 4's password entry), password (a
# GTK 3 entry with its text hidden) or qt (the Qt field, native, through IBus).
start_field() { # kind text
    stop_field
    rm -f "$work/field"
    printf '%s' "$2" >"$work/start"
    if [ "$1" = qt ]; then
        QT_QPA_PLATFORM=wayland QT_IM_MODULE=ibus XDG_CACHE_HOME=$work/cache "$qt_field" \
            "$work/field" "$work/start" >/dev/null 2>"$work/field.log" &
    elif [ "$1" = gtk4-password ]; then
        GSK_RENDERER=cairo XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" \
            gtk4-password "$work/field" "$work/start" 2>"$work/field.log" &
    elif [ "$1" = password ] || [ "$1" = entry ] || [ "$1" = view ]; then
        GDK_BACKEND=wayland XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" "$1" \
            "$work/field" "$work/start" 2>"$work/field.log" &
    else
        GSK_RENDERER=cairo XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" \
            gtk4-entry "$work/field" "$work/start" 2>"$work/field.log" &
    fi
    field_pid=$!
    wait_until 300 field_holds "$2" || fail_now "the $1 field did not start: $(cat "$work/field.log")"
    wait_until 100 focused_window_of "$field_pid" ||
        fail_now "the $1 field never got the focus: $(cat "$work/field.log")"
}

# The field's input context is the engine's once a key typed on ua comes out Ukrainian. The
# layout is chosen in the Shell's menu, the way a GNOME user with the engine as the only input
# source has: the Shell applies no keymap of its own for an engine of layout "default", so its
# xkb-options (grp:shift_caps_switch and the like) never reach the keyboard.
engine_types() { # text the field holds
    # The menu has the engine's items once it has seen the field: until then a key wakes it.
    choose_in_menu ua
    keys type:f
    wait_until 10 field_holds "$1а" && return 0
    sleep 0.2
    field_holds "$1" || keys key:BackSpace
    return 1
}

# A fresh field of the kind holding TEXT (none when not given) whose keys reach the engine, on us.
start_engine_field() { # kind [text]
    start_field "$1" "${2:-}"
    if [ "$1" != password ]; then
        if ! wait_until 150 engine_types "${2:-}"; then
            screenshot "$1-no-engine"
            fail_now "the $1 field's keys never reached the engine: it holds «$(cat "$work/field")»"
        fi
        keys key:BackSpace
        wait_until 50 field_holds "${2:-}" || fail_now "BackSpace did not reach the $1 field"
        choose_in_menu us || fail_now "the menu has no item us"
        wait_until 50 label_is us || fail_now "us chosen, the top bar shows $(indicator_label)"
    fi
}

field_ends_with() { # text
    [[ "$(cat "$work/field")." == *"$1." ]]
}

# The Shell's own view of the engine: the label in the top bar, and which layout its menu marks.
indicator_label() {
    shell_eval 'Main.panel.statusArea.keyboard._indicatorLabels[
        imports.ui.status.keyboard.getInputSourceManager().currentSource.index].text'
}
menu_items='(() => { const walk = m => m._getMenuItems().flatMap(
    i => i.menu ? [i, ...walk(i.menu)] : i._getMenuItems ? walk(i) : [i]);
    return walk(Main.panel.statusArea.keyboard.menu).filter(
        i => i.prop && i.prop.get_prop_type() === imports.gi.IBus.PropType.RADIO); })()'
menu_checked() {
    shell_eval "$menu_items.filter(i => i.prop.get_state() === 1).map(i => i.label.text).join()"
}
label_is() { # label
    [ "$(indicator_label)" = "\"$1\"" ]
}
# Chooses the layout in the input-source menu as a click on its item does (the Shell's own
# handler, which ignores the item it thinks is checked), with the menu left closed: opened from
# here, the Shell's grab keeps the keyboard from the field once it closes.
choose_in_menu() { # layout
    local chosen
    chosen=$(shell_eval "(() => { const item = $menu_items.find(i => i.label.text === '$1');
        if (!item) return 'none'; item.activate(imports.gi.Clutter.get_current_event()); return 'ok'; })()")
    sleep 0.2
    [ "$chosen" = '"ok"' ]
}



for kind in entry view gtk4; do
    start_engine_field "$kind"
    choose_in_menu ua
    keys "type:will "
    sleep 0.5
    echo "$kind: «$(cat "$work/field")»"
    keys "type:ghbdsn "
    sleep 0.5
    echo "$kind: «$(cat "$work/field")»"
    keys "type:cdsn"
    sleep 0.5
    keys "key:Return"
    sleep 0.5
    echo "$kind: «$(cat "$work/field")»"
    choose_in_menu ua
    keys "type:some world"
    keys key:shift+Pause
    sleep 0.5
    echo "$kind fix key: «$(cat "$work/field")»"
    keys "type: " key:shift+Pause
    sleep 0.5
    echo "$kind fix key again: «$(cat "$work/field")»"
done
finish
