#!/usr/bin/env bash
# nimbra-fix in GTK 3 fields of another process in a real X server: a one-line entry and a text
# view (tests/e2e/fix_gtk_field.py), and a GTK 4 entry's selection made with the keys. Each gets one line (and the view several lines with emoji)
# repaired, a repair undone by pressing again with nothing selected, --line and --word, the line
# before the cursor repaired when nothing is selected (never the clipboard's text), and a paste
# of the clipboard's text at the cursor with --clipboard; the clipboard must end as it was.
# Usage: fix_gtk.sh NIMBRA_FIX XKB_GROUP
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or python3's GTK 3 bindings are missing.
set -uo pipefail

fix_bin=$1
xkb_group_bin=$2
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
    [ -n "${manager_pid:-}" ] && kill "$manager_pid" 2>/dev/null
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    [ -n "${xterm_pid:-}" ] && kill "$xterm_pid" 2>/dev/null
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
    GSK_RENDERER=cairo "$python" "$field_py" "$1" "$work/field" "$2" 2>"$work/field.log" &
    field_pid=$!
    await_window "$field_pid" 600 "the GTK field" "$work/field.log"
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

    # --- pressed again right after a repair, nothing selected: the original back
    printf 'ghbdsn cdsn' >"$work/start"
    start_field "$kind" "$work/start"
    xdotool key ctrl+a
    run_fix
    expect 'привіт світ'
    check_case "$kind, repaired"
    run_fix
    cp "$work/start" "$work/expected"
    check_case "$kind, pressed again"

    # --- nothing selected: the line before the cursor, word by word; a correct line keeps all but
    # its last word; --word takes the word between spaces
    while IFS='|' read -r name option start expected; do
        expect "$start"
        mv "$work/expected" "$work/start"
        start_field "$kind" "$work/start"
        if [ "$option" = - ]; then run_fix; else run_fix "$option"; fi
        expect "$expected"
        check_case "$kind, $name"
    done <<'CASES'
nothing selected|-|Привіт, як справи? Lj,hbq ltym/|Привіт, як справи? Добрий день.
correct line|--line|Існують кілька груп метасимволів.|Існують кілька груп vtnfcbvdjksd/
word after a sign key|--word|Ghbdsn? zr cghfdb&|Ghbdsn? zr справи?
word starting with a letter key|--word|Ghbdsn? ;bnnz|Ghbdsn? життя
CASES

    # --- --clipboard: the clipboard's text, repaired, is pasted at the cursor
    printf 'ok ' >"$work/start"
    start_field "$kind" "$work/start"
    printf 'ghbdsn' >"$work/kept"
    set_clipboard <"$work/kept"
    run_fix --clipboard
    expect 'ok привіт'
    check_case "$kind, --clipboard"
    printf 'keep me 😀\n' >"$work/kept"
done

# --- a GTK 4 entry hands no program the text its keys select (it owns the primary selection and
# gives an empty text for it): a selection is what it copies with Ctrl+C, and the line before
# the cursor, which only keys could select, is refused with the field as it was
if "$python" -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null; then
    printf 'ok ghbdsn' >"$work/start"
    start_field gtk4-entry "$work/start"
    set_clipboard <"$work/kept"
    xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left
    run_fix
    expect 'ok привіт'
    check_case "gtk4-entry, a selection made with the keys"

    start_field gtk4-entry "$work/start"
    run_fix
    check "gtk4-entry, nothing selected: exit status" "1" "$status"
    check "gtk4-entry, nothing selected: said" "nimbra-fix: the field hands no program the text" \
        "${errors:0:47}"
    sleep 0.3
    check_file "gtk4-entry, nothing selected: field as it was" "$work/start" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null
    check_file "gtk4-entry, nothing selected: clipboard" "$work/kept" "$work/clipboard"
    # the line its keys selected is let go: a key typed next goes after it, not over it
    xdotool type x
    expect 'ok ghbdsnx'
    wait_for_field "$work/expected"
    check_file "gtk4-entry, nothing selected: nothing left selected" "$work/expected" "$work/field"
else
    echo "SKIP  GTK 4 entry: gir1.2-gtk-4.0 is not installed"
fi

# --- clipboard managers: one that takes every clipboard at once, and one that leaves a clipboard
# marked as a secret alone
selected_ghbdsn() {
    printf 'Ghbdsn' >"$work/start"
    start_field entry "$work/start"
    xdotool key ctrl+a
}
check_clip_managers "GTK" selected_ghbdsn

# --- another program's selection is never pasted: with a token selected in an xterm by a double
# click and nothing selected in the entry, the press repairs the line before the entry's cursor
if command -v xterm >/dev/null; then
    printf '' >"$work/start"
    start_field entry "$work/start"
    xdotool type 'ghbdsn'
    expect 'ghbdsn'
    wait_for_field "$work/expected" || fail_now "the entry did not take the typed text"
    entry_window=$window
    xterm -u8 -geometry 40x4+0+0 -fa Monospace -fs 10 -e sh -c 'printf S3cretTok; exec sleep 600' \
        2>"$work/xterm.log" &
    xterm_pid=$!
    await_window "$xterm_pid" 600 xterm "$work/xterm.log"
    printf 'S3cretTok' >"$work/token"
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" 12 10 click --repeat 2 --delay 60 1
        wait_until 30 selection_holds primary UTF8_STRING "$work/token" && break
    done
    selection_holds primary UTF8_STRING "$work/token" || fail_now "xterm did not select the token"
    xdotool windowfocus --sync "$entry_window"
    set_clipboard <"$work/kept"
    run_fix
    expect 'привіт'
    check_case "another program's selection"
    kill "$xterm_pid" 2>/dev/null
    wait "$xterm_pid" 2>/dev/null
    xterm_pid=
else
    echo "SKIP  another program's selection: xterm is not installed"
fi

# --- a line the view wraps over many rows: the whole line is repaired, from its start, not only
# its last row; on its own, and after another line
set_clipboard <"$work/kept"
for before in "" "ok\n"; do
    { printf "$before"; yes 'ghbdsn' | head -n 60 | tr '\n' ' ' | sed 's/ $//'; } >"$work/start"
    start_field wrap "$work/start"
    run_fix --line
    { printf "$before"; yes 'привіт' | head -n 60 | tr '\n' ' ' | sed 's/ $//'; } >"$work/expected"
    check_case "wrapped line${before:+ after another}"
done

# --- the keyboard's layout: locked to the layout the text was repaired into, read back through
# XKB; left alone with --keep-layout
entry_field() { start_field entry "$1"; }
check_layout_lock "GTK" entry_field

finish
