#!/usr/bin/env bash
# nimbra-auto's fcitx5 addon on sway, headless, where fcitx5 is the input method through sway's
# input-method-v2 (what IBus before 1.5.32 cannot be): fcitx5 started by the session with the
# keyboards us and ua, a GTK 4 entry talking to it through sway's text input (no IM module set),
# physical keys through the virtual-keyboard protocol with a plain us keymap (virtual_keys). Words
# repaired as they end, BackSpace after a repair, the repair key on the line, and a password entry
# untouched. (A deletion of text beyond ASCII is lost on the way to GTK 4 there: the undo of a
# repair and English typed on ua are not repaired in place; docs/wayland.md tells of it.) Then a
# GTK 3 entry pointed at fcitx5's own module (GTK_IM_MODULE=fcitx, over D-Bus), as the set-up
# advises on sway, where those are repaired in place too.
# Usage: auto_fcitx5_sway.sh ADDON_DIR VIRTUAL_KEYS
# Exit status 77 (skipped) when sway, fcitx5, its GTK 3 module or GTK 4's bindings are missing, or
# sway does not start.
set -uo pipefail

addon_dir=$1
keys_bin=$2
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=ibus_lib.sh
source "$here/ibus_lib.sh"
# shellcheck source-path=SCRIPTDIR source=sway_lib.sh
source "$here/sway_lib.sh"
# shellcheck source-path=SCRIPTDIR source=fcitx5_lib.sh
source "$here/fcitx5_lib.sh"
require_tools sway swaymsg fcitx5 fcitx5-remote dbus-run-session dbus-send
[ -x "$keys_bin" ] || { echo "SKIP: virtual_keys was not built (libwayland-dev missing)"; exit 77; }
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null ||
    ! compgen -G '/usr/lib/*/gtk-3.0/3.0.0/immodules/im-fcitx5.so' >/dev/null; then
    echo "SKIP: gir1.2-gtk-4.0 or fcitx5-frontend-gtk3 is not installed"
    exit 77
fi
run_unprivileged "$@"
enter_private_session "$@"
begin_test "auto fcitx5 sway e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    stop_typist
    [ -n "${fcitx_pid:-}" ] && kill "$fcitx_pid" 2>/dev/null
    stop_sway
}
# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- sway:"
    tail -n 5 "$work/sway.log"
    echo "--- fcitx5 and the addon:"
    tail -n 20 "$work/fcitx5.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

start_sway
export XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
unset GTK_IM_MODULE QT_IM_MODULE
# The keyboard first: sway's seat has none until it comes, and an input method's grab of it
# before then ends sway 1.7 (a null keyboard in wlroots' grab).
start_typist "$keys_bin" us "" -
sleep 0.2
keys key:Shift_L
# sway's input method: fcitx5 on the Wayland display, with its D-Bus side for fcitx5-remote and
# for the programs that talk to it through its modules.
start_fcitx5 "$addon_dir" wayland,waylandim,dbus,dbusfrontend,keyboard,nimbra-auto


# The field's keys reach fcitx5 once a key typed on ua comes out Ukrainian.
# shellcheck disable=SC2317 # called through wait_until
fcitx_types() { # text the field holds
    fcitx5-remote -s keyboard-ua
    keys type:f
    wait_until 10 field_holds "$1а" && return 0
    keys key:BackSpace
    return 1
}

# A GTK 3 entry through fcitx5's own GTK 3 module, holding TEXT, focused.
start_module_entry() { # text
    stop_field
    rm -f "$work/field"
    printf '%s' "$1" >"$work/start"
    GTK_IM_MODULE=fcitx XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$field_py" entry \
        "$work/field" "$work/start" 2>"$work/field.log" &
    field_pid=$!
    wait_until 150 field_holds "$1" || fail_now "the GTK 3 entry did not start: $(cat "$work/field.log")"
    wait_until 100 focused_window_of "$field_pid" ||
        fail_now "the GTK 3 entry never got the focus: $(cat "$work/field.log")"
}

# A fresh field of the kind (gtk4, password, or gtk3: the entry through fcitx5's module) holding
# TEXT (none when not given), the cursor at its end, whose keys reach fcitx5, on keyboard-us.
start_addon_field() { # kind [text]
    if [ "$1" = gtk3 ]; then
        start_module_entry "${2:-}"
    else
        start_field "$1" "${2:-}"
    fi
    if [ "$1" != password ]; then
        wait_until 150 fcitx_types "${2:-}" || fail_now "the $1 field's keys never reached fcitx5"
        keys key:BackSpace
        wait_until 50 field_holds "${2:-}" || fail_now "BackSpace did not reach the $1 field"
    fi
    fcitx5-remote -s keyboard-us
    wait_until 50 input_method_is keyboard-us || fail_now "fcitx5 did not switch to keyboard-us"
}

start_addon_field gtk4
keys "type:ghbdsn cdsn "
expect_field "gtk4: garbled words repaired as they end" "привіт світ "
screenshot "auto-fcitx5-gtk4-typed"

start_addon_field gtk4
keys "type:ghbdsn " key:BackSpace
expect_field "gtk4: BackSpace after a repair erases the ending key, the repair stays" "привіт"

start_addon_field gtk4 "Ghbdsn? cdsn!"
keys key:shift+Pause
expect_field "gtk4: a line repaired by the key" "Привіт, світ!"

# fcitx5's own module: the deletions beyond ASCII arrive
start_addon_field gtk3
fcitx5-remote -s keyboard-ua
keys "type:ok hello "
expect_field "gtk3 through fcitx5's module: English typed on ua repaired as it ends" "ok hello "
start_addon_field gtk3
keys "type:ok ghbdsn "
wait_until 50 field_holds "ok привіт " || fail_now "no repair to undo: $(cat "$work/field")"
keys key:shift+Pause
expect_field "gtk3 through fcitx5's module: the repair key right after a repair puts the word back" \
    "ok ghbdsn "

start_addon_field password
keys "type:ghbdsn " key:shift+Pause
sleep 0.3
expect_field "a password entry: its keys untouched" "ghbdsn "

finish
