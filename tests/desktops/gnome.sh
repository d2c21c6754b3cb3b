#!/usr/bin/env bash
# nimbra-auto's IBus engine on GNOME Shell 43, headless, set up as the user guide says for GNOME:
# the engine the only input source, Qt native on Wayland and talking to IBus. Physical keys come
# through Mutter's remote desktop on the Shell's own keymap (gnome_keys.py). In a GTK 4 entry and
# a Qt field: repair as you type, the repair key (Shift+Pause) on the line and pressed again and on
# a selection, the layout chosen in the Shell's input-source menu after the engine switched it
# itself; in a GTK 3 entry, whose deletions the Shell's path counts in bytes, repairs of Cyrillic
# text whole; a password entry, and a GTK 3 entry that only hides its text, left as typed.
# Screenshots through the Shell's Screenshot API in $NIMBRA_GNOME_SHOTS (else the scratch folder);
# the Shell's own output in $NIMBRA_GNOME_LOG (else the scratch folder).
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
# shellcheck source-path=SCRIPTDIR source=../e2e/wayland_lib.sh
source "$e2e/wayland_lib.sh"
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

# The fields (start_field): GTK 4 through the Shell's Wayland input method, the Qt field native,
# through IBus.
field_env=(QT_IM_MODULE=ibus)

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

# The engine on us for a new field, chosen in the menu as for ua.
use_first_layout() { # kind
    [ "$1" != password ] || return 0
    choose_in_menu us || fail_now "the menu has no item us"
    wait_until 50 label_is us || fail_now "us chosen, the top bar shows $(indicator_label)"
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

for kind in gtk4 qt; do
    start_engine_field "$kind"
    keys "type:ghbdsn cdsn "
    expect_field "$kind: garbled words repaired as they end" "привіт світ "
    wait_until 50 label_is ua && pass "$kind: the top bar shows the layout repaired to" ||
        fail "$kind: the top bar shows $(indicator_label), not ua"
    screenshot "gnome-$kind-typed"

    start_engine_field "$kind"
    keys "type:ok ghbdsn "
    wait_until 50 field_holds "ok привіт " || fail "$kind: no repair to undo: $(cat "$work/field")"
    keys key:shift+Pause
    expect_field "$kind: the repair key right after a repair puts the word back" "ok ghbdsn "

    start_engine_field "$kind"
    keys type:ghbdsn key:shift+Pause
    expect_field "$kind: the repair key repairs the line" "привіт"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the line as typed" "ghbdsn"

    start_engine_field "$kind" "Ghbdsn? cdsn!"
    keys key:shift+Pause
    expect_field "$kind: a line typed before the engine, repaired by the key" "Привіт, світ!"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the line as it was" "Ghbdsn? cdsn!"

    # A selection made with the keyboard, as the desktop's text input tells it to the engine
    # (the selection's other end with the surrounding text): the key repairs it alone.
    start_engine_field "$kind"
    keys "type:ok ghbdsn" key:shift+Left key:shift+Left key:shift+Left key:shift+Left \
        key:shift+Left key:shift+Left sleep:200 key:shift+Pause
    expect_field "$kind: the repair key repairs a selection made with the keyboard" "ok привіт"
    screenshot "gnome-$kind-selection"

    # The menu after the engine switched the layout itself: the Shell ignores a click on the item
    # it thinks is checked, so its copy of the radio items must follow every switch.
    start_engine_field "$kind"
    choose_in_menu ua || fail "$kind: the menu has no item ua"
    wait_until 50 label_is ua || fail "$kind: ua chosen in the menu, the top bar shows $(indicator_label)"
    keys "type:qqq "
    expect_field "$kind: ua chosen in the menu types on ua" "ййй "
    keys "type:hello "
    # «ййй» is no word either: the line settled, it may go back to «qqq» with «hello»
    if wait_until 50 field_ends_with "hello "; then
        pass "$kind: an English word on ua repaired"
    else
        fail "$kind: an English word on ua: «$(cat "$work/field")»"
    fi
    wait_until 50 label_is us && pass "$kind: the engine's switch to us reaches the top bar" ||
        fail "$kind: after the repair the top bar shows $(indicator_label)"
    check "$kind: the menu marks us after the engine's switch" '"us"' "$(menu_checked)"
    screenshot "gnome-$kind-menu-before"
    choose_in_menu ua || fail "$kind: the menu has no item ua"
    keys "type:qqq "
    if wait_until 50 field_ends_with "hello ййй "; then
        pass "$kind: ua chosen again after the engine's switch: the next word on ua"
    else
        fail "$kind: ua chosen again after the engine's switch: «$(cat "$work/field")»"
    fi
    screenshot "gnome-$kind-menu-after"
done

# A GTK 3 entry reaches the Shell through GTK 3's own Wayland input module, which counts the
# engine's deletions in bytes: Cyrillic letters must still go whole, in the field's first repair
# and after it, with the repair key's undo and fix too.
start_engine_field gtk3
choose_in_menu ua || fail "gtk3: the menu has no item ua"
keys "type:will "
expect_field "gtk3: the first word typed on ua repaired into English whole" "will "
keys "type:ghbdsn world "
expect_field "gtk3: Cyrillic erased whole after it" "will привіт world "
keys key:shift+Pause
expect_field "gtk3: the repair key right after puts the word back" "will привіт цщкдв "
start_engine_field gtk3
choose_in_menu ua || fail "gtk3: the menu has no item ua"
keys "type:hello" key:shift+Pause
expect_field "gtk3: the repair key's fix of a word typed on ua, the field's first" "hello"
keys key:shift+Pause
expect_field "gtk3: pressed again, the word as typed" "руддщ"
screenshot "gnome-gtk3-fix"
# GTK 3's Wayland input module tells the Shell no selection: the repair key leaves one alone.
start_engine_field gtk3
keys "type:ok ghbdsn" key:shift+Left key:shift+Left key:shift+Left key:shift+Left key:shift+Left \
    key:shift+Left sleep:200 key:shift+Pause
sleep 0.3
expect_field "gtk3: the repair key leaves a selection it is not told of" "ok ghbdsn"

# GTK 4's password entry, as GNOME's programs have it, and a GTK 3 entry with its text hidden,
# which the Shell tells the engine no purpose for: the accessibility bus tells it is a password.
for kind in gtk4-password password; do
    start_field "$kind" ""
    keys "type:ghbdsn "
    sleep 0.3
    expect_field "$kind: its keys untouched" "ghbdsn "
    keys key:shift+Pause
    sleep 0.3
    expect_field "$kind: the repair key left to it" "ghbdsn "
done

finish
