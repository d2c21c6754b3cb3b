#!/usr/bin/env bash
# nimbra-indicator as a desktop panel sees it: on a private session bus where a stand-in panel
# (sni_panel.py) is the StatusNotifierWatcher, beside a real nimbra-auto in a real X server. The
# item's tooltip follows the daemon (running, the layout, the last repair, paused, gone and back);
# its menu, read and clicked over com.canonical.dbusmenu, pauses, resumes, undoes, opens the
# settings window and quits. In that window the repair key is changed to F9 by the keyboard, and
# the running daemon takes it at once: typed as physical keys in a Qt field and a GTK entry, F9
# repairs the line and pressed again puts it back. The icons of each state and the settings window's tabs are left as
# screenshots in the folder named.
# Usage: indicator.sh NIMBRA_INDICATOR NIMBRA_AUTO KEY_TYPER FIX_FIELD XKB_GROUP SCREENSHOTS
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap, dbus-run-session, ImageMagick or
# python3's GLib bindings are missing.
set -uo pipefail

indicator_bin=$(realpath "$1")
auto_bin=$(realpath "$2")
typer_bin=$(realpath "$3")
field_bin=$(realpath "$4")
xkb_group_bin=$(realpath "$5")
shots=$6
here=$(dirname "${BASH_SOURCE[0]}")
panel="/usr/bin/python3 $here/sni_panel.py"
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
require_tools Xvfb xdotool setxkbmap dbus-run-session import convert
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
    echo "SKIP: python3-gi is not installed"
    exit 77
fi
if [ -z "${NIMBRA_INDICATOR_SESSION:-}" ]; then
    unset DBUS_SESSION_BUS_ADDRESS
    NIMBRA_INDICATOR_SESSION=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi
begin_test "indicator e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    local pid
    for pid in ${indicator_pid:-} ${auto_pid:-} ${field_pid:-} ${gtk_pid:-} ${panel_pid:-}; do
        kill "$pid" 2>/dev/null
    done
}

# shellcheck disable=SC2317 # called from lib.sh
explain_failure() {
    echo "nimbra-auto said:"
    cat "$work/auto.log"
    echo "nimbra-indicator said:"
    cat "$work/indicator.log"
}

start_x 81 199
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export LC_ALL=C.UTF-8
mkdir -m 700 "$XDG_RUNTIME_DIR"
setxkbmap -layout us,ua || fail_now "setxkbmap cannot set the layouts us,ua"
mkdir -p "$shots"

$panel watch "$work/items" &
panel_pid=$!
wait_until 50 gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered >/dev/null 2>&1 || fail_now "the stand-in panel did not start"

# The indicator first, the daemon later: it must find the daemon when it comes.
"$indicator_bin" 2>"$work/indicator.log" &
indicator_pid=$!
wait_until 100 test -s "$work/items" || fail_now "the indicator registered no item"
item=$(head -n 1 "$work/items")
pass "the indicator registers with the panel's watcher"

tooltip() { $panel tooltip "$item" 2>/dev/null | tr '\n' ' '; }
tooltip_says() { [[ $(tooltip) == *"$1"* ]]; }
menu() { $panel menu "$item" 2>/dev/null | cut -d' ' -f2- | tr '\n' ';'; }
click() { $panel click "$item" "$1" || fail "no menu entry $1"; }
snap_icon() { # name
    $panel icon "$item" "$work/icon.pam" && convert "$work/icon.pam" "$shots/indicator-$1.png"
}

tooltip_says "not running"
check "without a daemon the tooltip says so" "yes" "$(tooltip_says "not running" && echo yes)"
check "without a daemon only Settings and Quit work" \
    "Pause disabled;Undo the last repair disabled;Settings… enabled;Quit enabled;" "$(menu)"
snap_icon none

# shellcheck disable=SC2317 # called through wait_until
field_is() { [ "$(cat "$work/field" 2>/dev/null)" == "$1" ]; }
"$field_bin" "$work/field" 2>"$work/field.log" >/dev/null &
field_pid=$!
await_window "$field_pid" 600 "the Qt field" "$work/field.log"
xdotool windowfocus --sync "$window"
"$auto_bin" --verbose 2>"$work/auto.log" &
auto_pid=$!
wait_until 100 tooltip_says "repairing as you type"
check "the daemon found once it starts" "yes" "$(tooltip_says "repairing as you type" && echo yes)"
check "the layout of the next word" "yes" "$(tooltip_says "Next word on: us" && echo yes)"
snap_icon running

"$xkb_group_bin" 0 >/dev/null
"$typer_bin" 25 'ghbdsn ' >/dev/null
wait_until 50 field_is 'привіт '
check "a word repaired in the field" "привіт " "$(cat "$work/field")"
wait_until 50 tooltip_says "ghbdsn → привіт"
check "the last repair in the tooltip" "yes" "$(tooltip_says "Last repair: ghbdsn → привіт" && echo yes)"
check "the layout the keyboard was locked to" "yes" "$(tooltip_says "Next word on: ua" && echo yes)"
snap_icon ukrainian

click "Undo the last repair"
wait_until 50 field_is 'ghbdsn '
check "Undo in the menu puts the word back" "ghbdsn " "$(cat "$work/field")"

click Pause
wait_until 50 tooltip_says "paused"
check "Pause in the menu pauses the daemon" "paused" "$("$auto_bin" --status)"
check "the menu then offers Resume" "Resume" "$(menu | cut -d';' -f1 | cut -d' ' -f1)"
snap_icon paused
click Resume
wait_until 50 tooltip_says "repairing as you type"
check "Resume in the menu" "running" "$("$auto_bin" --status)"

kill "$auto_pid"
wait "$auto_pid" 2>/dev/null
auto_pid=""
wait_until 50 tooltip_says "not running"
check "the daemon's end is seen" "yes" "$(tooltip_says "not running" && echo yes)"
"$auto_bin" --verbose 2>>"$work/auto.log" &
auto_pid=$!
wait_until 100 tooltip_says "repairing as you type"
check "and its coming back" "yes" "$(tooltip_says "repairing as you type" && echo yes)"

click "Settings…"
wait_until 100 xdotool search --name "NIMBRA Settings" >/dev/null
settings=$(xdotool search --name "NIMBRA Settings" | head -n 1)
check "Settings… opens the settings window" "yes" "$([ -n "$settings" ] && echo yes)"
if [ -n "$settings" ]; then
    xdotool windowmove "$settings" 0 0 windowactivate --sync "$settings" 2>/dev/null
    for tab in typing keys programs learned activity; do
        sleep 0.3
        import -window "$settings" "$shots/settings-$tab.png"
        xdotool key --window "$settings" ctrl+Tab
    done
fi

# The repair key changed in the settings window, as a user does it: the Keys tab, the field, the
# new key pressed. The daemon takes it at once: F9 repairs the line just typed in a Qt field and a
# GTK entry, pressed again puts it back, and Shift+Pause is let go.
# shellcheck disable=SC2317 # called through wait_until
fix_done() { ! pgrep -P "$auto_pid" -x nimbra-fix >/dev/null; }
repair_key_case() { # name field-file
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" 25 'ntcn' >/dev/null
    wait_until 50 bash -c "[ \"\$(cat '$2' 2>/dev/null)\" == ntcn ]" || fail "$1: the keys did not come"
    xdotool key F9
    wait_until 100 bash -c "[ \"\$(cat '$2')\" == тест ]"
    check "$1: the new repair key repairs the line" "тест" "$(cat "$2")"
    wait_until 100 fix_done
    xdotool key F9
    wait_until 100 bash -c "[ \"\$(cat '$2')\" == ntcn ]"
    check "$1: pressed again it puts it back" "ntcn" "$(cat "$2")"
    wait_until 100 fix_done
}
if [ -n "$settings" ]; then
    xdotool windowfocus --sync "$settings" key --clearmodifiers alt+k
    sleep 0.3
    xdotool key --clearmodifiers alt+r
    sleep 0.3
    xdotool key F9
    wait_until 50 grep -qx 'repair-key=F9' "$XDG_CONFIG_HOME/nimbra/auto.conf"
    check "the settings window writes the key" "repair-key=F9" \
        "$(grep repair-key "$XDG_CONFIG_HOME/nimbra/auto.conf" 2>/dev/null)"
    wait_until 100 grep -q "settings read again" "$work/auto.log"
    check "and tells the daemon" "yes" "$(grep -q "settings read again" "$work/auto.log" && echo yes)"
    import -window "$settings" "$shots/settings-keys-changed.png"
    rm -f "$work/field"
    "$field_bin" "$work/field" 2>"$work/field.log" >/dev/null &
    field_pid=$!
    await_window "$field_pid" 600 "the Qt field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    repair_key_case "Qt" "$work/field"
    xdotool key shift+Pause
    sleep 0.3
    check "Shift+Pause is no longer taken" "ntcn" "$(cat "$work/field")"
    if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
        : >"$work/gtk.start"
        /usr/bin/python3 "$here/fix_gtk_field.py" entry "$work/gtk" "$work/gtk.start" 2>"$work/gtk.log" &
        gtk_pid=$!
        await_window "$gtk_pid" 600 "the GTK entry" "$work/gtk.log"
        xdotool windowfocus --sync "$window"
        repair_key_case "GTK" "$work/gtk"
    fi
fi

# Idle: a window of 20 s with nothing typed costs the indicator no processor time.
read_ticks() { awk '{print $14 + $15}' "/proc/$indicator_pid/stat"; }
if [ -n "${NIMBRA_INDICATOR_IDLE:-}" ]; then
    xdotool windowclose "$settings" 2>/dev/null
    xdotool search --name "NIMBRA Settings" >/dev/null && kill "$(xdotool getwindowpid "$settings")" 2>/dev/null
    sleep 2
    before=$(read_ticks)
    sleep 20
    echo "idle 20 s: $(($(read_ticks) - before)) clock ticks; RSS $(awk '/VmRSS/ {print $2, $3}' "/proc/$indicator_pid/status")"
fi

click Quit
wait_until 50 bash -c "! kill -0 $indicator_pid 2>/dev/null"
check "Quit ends the indicator" "ended" "$(kill -0 "$indicator_pid" 2>/dev/null || echo ended)"
indicator_pid=""
finish
