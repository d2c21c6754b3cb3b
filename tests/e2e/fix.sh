#!/usr/bin/env bash
# nimbra-fix against a Qt text field of another process in a real X server: the field starts with
# garbled text, which is selected with the keyboard, nimbra-fix runs as a keyboard shortcut would
# start it, and the field must then hold the repaired text while the clipboard holds exactly what
# it held before.
# Usage: fix.sh NIMBRA_FIX FIX_FIELD
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or ImageMagick's convert is missing.
set -uo pipefail

fix_bin=$1
field_bin=$2
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb xdotool xclip convert
begin_test "fix e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
}

# --- a private X server on a free display
start_x 81 199
unset WAYLAND_DISPLAY

# --- the text field: a fresh one for each case, focused, holding the text of the file named
# (the cursor at its end); it writes its text to $work/field. The text is loaded rather than
# typed: xdotool types a character missing from the keyboard (an emoji) by remapping a spare key,
# and on a busy machine the field sometimes reads that key only after it has been remapped again.
start_field() {
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    rm -f "$work/field"
    : >"$work/field.stamps"
    "$field_bin" "$work/field" "$1" >"$work/field.stamps" 2>"$work/field.log" &
    field_pid=$!
    window=$(wait_for_window "$field_pid" 100)
    case $? in
    1) fail_now "the test field exited: $(cat "$work/field.log")" ;;
    2) fail_now "the test field showed no window within 10 s" ;;
    esac
    xdotool windowfocus --sync "$window"
    wait_for_field "$1" || fail_now "the field did not start with the text: $(od -An -c "$work/field" | tr -s " \n" " ")"
}

wait_for_field() { # waits up to 3 s until the field holds the file's text
    for _ in $(seq 150); do
        cmp -s "$1" "$work/field" && return 0
        sleep 0.02
    done
    return 1
}

set_clipboard() { # [type] < data; a background xclip owns the clipboard from then on
    xclip -i -selection clipboard ${1:+-t "$1"}
}

# Runs nimbra-fix; its exit status, standard error and the time from its start to the last
# change of the field land in $status, $errors and $change_ms.
run_fix() {
    local before
    before=$(wc -l <"$work/field.stamps")
    local start
    start=$(date +%s%N)
    "$fix_bin" "$@" 2>"$work/errors"
    status=$?
    errors=$(cat "$work/errors")
    sleep 0.2
    change_ms="-"
    if [ "$(wc -l <"$work/field.stamps")" -gt "$before" ]; then
        local changed
        changed=$(tail -n 1 "$work/field.stamps" | cut -d ' ' -f 2)
        change_ms=$(((changed - start) / 1000000))
    fi
}

expect() { # writes the expected text (printf format, no arguments) to $work/expected
    # shellcheck disable=SC2059
    printf -- "$1" >"$work/expected"
}

# --- nothing selected and an empty clipboard: one line, exit status 1, nothing changes.
# (A fresh server: no program owns a selection yet.)
printf 'ghbdsn' >"$work/start"
start_field "$work/start"
run_fix
check "empty: exit status 1" "1" "$status"
check "empty: one line" "nimbra-fix: nothing is selected and the clipboard holds no text" "$errors"
check_file "empty: field unchanged" "$work/start" "$work/field"
xclip -o -selection clipboard >/dev/null 2>&1
check "empty: clipboard still empty" "1" "$?"

# --- one line, selected; the clipboard holds text with quotes, a backslash, a leading "-" and
# trailing newlines, which must come back byte for byte
printf 'Ghbdsn? cdsn!' >"$work/start"
start_field "$work/start"
xdotool key ctrl+a
printf -- '-keep "me" \\ 😀\n\n' >"$work/kept"
set_clipboard <"$work/kept"
run_fix
expect 'Привіт, світ!'
wait_for_field "$work/expected"
check "one line: exit status 0" "0" "$status"
check "one line: nothing said" "" "$errors"
check_file "one line: field repaired" "$work/expected" "$work/field"
xclip -o -selection clipboard >"$work/clipboard"
check_file "one line: clipboard text back" "$work/kept" "$work/clipboard"
echo "time from start to replaced text: $change_ms ms"
one_line_ms=$change_ms

# --- several lines with emoji, a leading "-" and trailing newlines; the clipboard holds an image
printf -- '-Ghbdsn "lheu" \\ 😀\nzr cghfdb?\n\n' >"$work/start"
start_field "$work/start"
xdotool key ctrl+a
convert -size 3x2 xc:red "png:$work/kept.png"
set_clipboard image/png <"$work/kept.png"
run_fix
expect '-Привіт "друг" \\ 😀\nяк справи,\n\n'
wait_for_field "$work/expected"
check "several lines: exit status 0" "0" "$status"
check_file "several lines: field repaired" "$work/expected" "$work/field"
xclip -o -selection clipboard -t image/png >"$work/clipboard.png"
check_file "several lines: clipboard image back" "$work/kept.png" "$work/clipboard.png"
echo "time from start to replaced text: $change_ms ms"

# --- nothing selected: the clipboard's text is explained and pasted at the cursor (with Ctrl+V
# this time), and the clipboard keeps it
printf 'ok ' >"$work/start"
start_field "$work/start"
printf 'дякую)))' >"$work/kept"
set_clipboard <"$work/kept"
run_fix explain --keys ctrl+v
expect 'ok дякую[хочу тебе]'
wait_for_field "$work/expected"
check "from the clipboard: exit status 0" "0" "$status"
check_file "from the clipboard: explained at the cursor" "$work/expected" "$work/field"
xclip -o -selection clipboard >"$work/clipboard"
check_file "from the clipboard: clipboard text back" "$work/kept" "$work/clipboard"

# --- repaired, selected again and repaired once more: the Ukrainian text goes back to English
printf 'Ghbdsn? cdsn!' >"$work/start"
start_field "$work/start"
xdotool key ctrl+a
run_fix
wait_for_field "$work/expected"
xdotool key ctrl+a
run_fix
expect 'Ghbdsn? cdsn!'
wait_for_field "$work/expected"
check "twice: back to the start" "0" "$status"
check_file "twice: field as at the start" "$work/expected" "$work/field"

echo "time from start to replaced text (one line): $one_line_ms ms"
finish
