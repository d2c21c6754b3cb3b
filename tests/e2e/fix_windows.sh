#!/usr/bin/env bash
# nimbra-fix's undo stays in the window that got the paste: a Qt field and a GTK entry side by
# side, in either order, the focus set or following the pointer. A line repaired in one window is undone only there: the same text in
# the other window, or in a new window given the id of a closed one, is repaired as its own (a
# correct line gets its last word converted), never turned back into what the first one held.
# Usage: fix_windows.sh NIMBRA_FIX FIX_FIELD
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or python3's GTK 3 bindings are missing.
set -uo pipefail

fix_bin=$1
qt_bin=$2
gtk_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
begin_test "fix windows e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    local pid
    for pid in ${qt_pid:-} ${gtk_pid:-} ${manager_pid:-}; do
        kill "$pid" 2>/dev/null
    done
}

start_fix_session
export NO_AT_BRIDGE=1 GTK_A11Y=none
qt_window=''

# shellcheck disable=SC2317 # called through wait_until
holds() { [ "$(cat "$1" 2>/dev/null)" == "$2" ]; }

# The X server frees a client's ids once it has seen the client go, which may be after the process
# has ended: until the window is gone, a new client may be given other ids.
window_gone() { # window
    ! xwininfo -id "$1" >/dev/null 2>&1
}

stop_window() { # kind
    local pid_var=${1}_pid window_var=${1}_window
    if [ -n "${!pid_var:-}" ]; then
        kill "${!pid_var}" 2>/dev/null
        wait "${!pid_var}" 2>/dev/null
        wait_until 100 window_gone "${!window_var}" || fail_now "the $1 window did not go"
    fi
}

start_window() { # kind (qt or gtk) text x: the window at x, its text file $work/kind
    local pid_var=${1}_pid
    stop_window "$1"
    printf '%s' "$2" >"$work/$1.start"
    rm -f "$work/$1"
    if [ "$1" = qt ]; then
        "$qt_bin" "$work/qt" "$work/qt.start" >/dev/null 2>"$work/qt.log" &
    else
        /usr/bin/python3 "$gtk_py" entry "$work/gtk" "$work/gtk.start" 2>"$work/gtk.log" &
    fi
    printf -v "$pid_var" '%s' "$!"
    await_window "${!pid_var}" 600 "the $1 window" "$work/$1.log"
    printf -v "${1}_window" '%s' "$window"
    xdotool windowmove --sync "$window" "$3" 0 2>/dev/null || xdotool windowmove "$window" "$3" 0
    wait_until 100 holds "$work/$1" "$2" || fail_now "the $1 window did not start with its text"
}

# The keys go to the window given the focus, or, with the focus on PointerRoot (as an X server
# starts without a window manager; a Qt window takes the focus when it maps), to the window under
# the pointer.
into() { # kind
    local window_var=${1}_window
    if [ "$mode" = pointer ]; then
        xdotool windowfocus 1 mousemove --sync --window "${!window_var}" 100 20
    else
        xdotool windowfocus --sync "${!window_var}"
    fi
}

press_in() { # kind expected name
    into "$1"
    run_fix
    wait_until 50 holds "$work/$1" "$2"
    check "$3" "$2" "$(cat "$work/$1")"
}

# Each order with the focus set, with the focus following the pointer, and with a clipboard
# manager that takes every clipboard it sees: the press must not paste one window's text or undo
# into the other.
for mode in set pointer manager; do
    if [ "$mode" = manager ]; then
        printf 'mine' >"$work/kept"
        set_clipboard <"$work/kept"
        start_clip_manager || {
            echo "SKIP  with a clipboard manager: python3-gi with gir1.2-gtk-3.0 is not installed"
            break
        }
    fi
    for order in "qt gtk" "gtk qt"; do
        read -r first second <<<"$order"
        case="$first then $second, $mode"
        rm -f "$XDG_RUNTIME_DIR"/nimbra-fix-undo-*
        start_window "$first" 'ntcn ghbdsn' 0
        start_window "$second" 'тест привіт' 400
        press_in "$first" 'тест привіт' "$case: the line repaired in the $first window"
        press_in "$second" 'тест ghbdsn' "$case: the $second window's same text gets its last word converted"
        check "$case: the $first window as it was" 'тест привіт' "$(cat "$work/$first")"
        press_in "$second" 'тест привіт' "$case: pressed again in the $second window, its own undo"
        if [ "$mode" = manager ]; then
            wait_until 100 selection_holds clipboard UTF8_STRING "$work/kept"
            check "$case: the clipboard has its text back" "mine" "$(xclip -o -selection clipboard 2>/dev/null)"
        fi
    done
done
[ -n "${manager_pid:-}" ] && stop_clip_manager
mode="set"

# A window closed and a new one of another program given its id.
rm -f "$XDG_RUNTIME_DIR"/nimbra-fix-undo-*
stop_window gtk
start_window qt 'ntcn ghbdsn' 0
press_in qt 'тест привіт' "the line repaired"
old_window=$qt_window
start_window qt 'тест привіт' 0
check "the new field has the closed one's window id" "$old_window" "$qt_window"
press_in qt 'тест ghbdsn' "the new field's same text gets its last word converted, not the old undo"
finish
