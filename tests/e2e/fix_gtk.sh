#!/usr/bin/env bash
# nimbra-fix in GTK 3 fields of another process in a real X server: a one-line entry and a text
# view (tests/e2e/fix_gtk_field.py). Each gets one line (and the view several lines with emoji)
# repaired, a repair undone by pressing again, --line, and a paste at the cursor when nothing is
# selected; the clipboard must end as it was.
# Usage: fix_gtk.sh NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or python3's GTK 3 bindings are missing.
set -uo pipefail

fix_bin=$1
field_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip
# Debian's own Python, which python3-gi belongs to (not another one earlier on the PATH).
python=/usr/bin/python3
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
begin_test "fix GTK e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
}

start_fix_session
# GTK would look for an accessibility bus and a settings daemon that are not there.
export NO_AT_BRIDGE=1 GTK_A11Y=none

start_field() { # kind start-file: a fresh field of the kind, focused, holding the text
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    rm -f "$work/field"
    "$python" "$field_py" "$1" "$work/field" "$2" 2>"$work/field.log" &
    field_pid=$!
    await_window "$field_pid" 200 "the GTK field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    wait_for_field "$2" || fail_now "the GTK field did not start with the text"
}

check_case() { # name: the field holds the expected text, the clipboard its old one
    wait_for_field "$work/expected"
    check "$1: exit status 0" "0" "$status"
    check "$1: nothing said" "" "$errors"
    check_file "$1: field" "$work/expected" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null
    check_file "$1: clipboard text back" "$work/kept" "$work/clipboard"
}

printf 'keep me 😀\n' >"$work/kept"
for kind in entry view; do
    # --- one line, selected
    printf 'Ghbdsn? cdsn!' >"$work/start"
    start_field "$kind" "$work/start"
    set_clipboard <"$work/kept"
    xdotool key ctrl+a
    run_fix
    expect 'Привіт, світ!'
    check_case "$kind, one line"

    # --- several lines with emoji (a text view holds lines; an entry one)
    if [ "$kind" = view ]; then
        printf -- '-Ghbdsn "lheu" \\ 😀\nzr cghfdb?\n\n' >"$work/start"
        start_field "$kind" "$work/start"
        xdotool key ctrl+a
        run_fix
        expect '-Привіт "друг" \\ 😀\nяк справи,\n\n'
        check_case "$kind, several lines"
    fi

    # --- --line, and pressed again: the original back
    printf 'дякую)))' >"$work/start"
    start_field "$kind" "$work/start"
    run_fix explain --line
    expect 'дякую[хочу тебе]'
    check_case "$kind, --line"
    run_fix explain --line
    cp "$work/start" "$work/expected"
    check_case "$kind, undo"

    # --- nothing selected: the clipboard's text, repaired, is pasted at the cursor
    printf 'ok ' >"$work/start"
    start_field "$kind" "$work/start"
    printf 'ghbdsn' >"$work/kept"
    set_clipboard <"$work/kept"
    xclip -i -selection primary </dev/null
    run_fix
    expect 'ok привіт'
    check_case "$kind, nothing selected"
    printf 'keep me 😀\n' >"$work/kept"
done

finish
