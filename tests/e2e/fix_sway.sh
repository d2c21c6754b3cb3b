#!/usr/bin/env bash
# nimbra-fix on sway, headless, in a GTK 4 entry, a Qt field and a terminal (foot). sway lets
# programs type (wtype) and tells which window has the focus, so nimbra-fix selects the line
# itself: the tests check that the text is replaced in place (never beside a selection), that the
# press right after puts it back, that the clipboard gets its text back, and that nothing is
# typed into a terminal's shell.
# Usage: fix_sway.sh NIMBRA_FIX QT_FIELD
# Exit status 77 (skipped) when sway, grim, foot, wl-clipboard, wtype or the GTK 4 bindings are
# missing, or sway does not start.
set -uo pipefail

fix_bin=$1
qt_field=$2
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=sway_lib.sh
source "$here/sway_lib.sh"
require_tools sway swaymsg grim foot wl-copy wl-paste wtype python3
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null ||
    { echo "SKIP: GTK 4's Python bindings are not installed"; exit 77; }
run_unprivileged "$@"
begin_test "fix sway e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    [ -n "${foot_pid:-}" ] && kill "$foot_pid" 2>/dev/null
    stop_sway
}
# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- sway:"
    tail -n 5 "$work/sway.log"
}

start_sway

press() { # name expected-status [options...]: nimbra-fix as the shortcut runs it
    local name=$1 expected=$2
    shift 2
    "$fix_bin" "$@" 2>"$work/errors"
    check "$name: exit status" "$expected" "$?"
}

clipboard_back() { # name
    check "$1: the clipboard has its text back" "kept" "$(wl-paste --no-newline 2>/dev/null)"
}

for kind in gtk4 qt; do
    printf 'kept' | wl-copy
    start_field "$kind" "Ghbdsn? cdsn!"
    # nothing selected: the line before the cursor, selected with Shift+Home, read with Ctrl+C
    press "$kind, the line" 0
    expect_field "$kind, the line: repaired in place" "Привіт, світ!"
    clipboard_back "$kind, the line"
    screenshot "fix-$kind-line"
    press "$kind, pressed again" 0
    expect_field "$kind, pressed again: the line as typed" "Ghbdsn? cdsn!"
    clipboard_back "$kind, pressed again"

    # a selection made with the keyboard, which GTK 4 offers to no primary selection: the
    # result goes over it, not beside it
    start_field "$kind" "Ghbdsn? cdsn!"
    wtype -s 50 -M ctrl -k a -m ctrl
    sleep 0.2
    press "$kind, a selection" 0
    expect_field "$kind, a selection: replaced" "Привіт, світ!"
    clipboard_back "$kind, a selection"
    screenshot "fix-$kind-selection"

done
stop_field

# --- a terminal: with nothing selected no key reaches it (Shift+Home would be typed into its
# shell); the program in it reads every byte raw, so any key shows
: >"$work/typed"
foot --app-id foot -- sh -c 'stty raw -echo; exec dd bs=1 of="$1" 2>/dev/null' sh "$work/typed" \
    >"$work/foot.log" 2>&1 &
foot_pid=$!
wait_until 100 app_focused foot || fail_now "foot never got the focus: $(tail -n 3 "$work/foot.log")"
sleep 0.3
press "terminal, nothing selected" 1
check "terminal, nothing selected: refused in one line" "1" "$(wc -l <"$work/errors")"
sleep 0.3
check "terminal, nothing selected: no key reached it" "0" "$(wc -c <"$work/typed")"
screenshot "fix-terminal"

finish
