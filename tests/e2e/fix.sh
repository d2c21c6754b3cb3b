#!/usr/bin/env bash
# nimbra-fix against a Qt text field of another process in a real X server: the field starts with
# garbled text, which is selected with the keyboard, nimbra-fix runs as a keyboard shortcut would
# start it, and the field must then hold the repaired text while the clipboard holds exactly what
# it held before. The cases come in two parts, run as two tests: everyday selections and
# clipboards, and large selections and owners that do not answer.
# Usage: fix.sh NIMBRA_FIX FIX_FIELD CLIP_OWNER everyday|large
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or ImageMagick's convert is missing.
set -uo pipefail

fix_bin=$1
field_bin=$2
clip_owner_bin=$3
part=$4
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip convert
case $part in
everyday | large) ;;
*)
    echo "fix.sh: unknown part '$part' (everyday or large)" >&2
    exit 2
    ;;
esac
begin_test "fix e2e ($part)"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    [ -n "${owner_pid:-}" ] && kill "$owner_pid" 2>/dev/null
}

# --- a private X server on a free display
start_fix_session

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
    await_window "$field_pid" 200 "the test field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    wait_for_field "$1" || fail_now "the field did not start with the text: $(od -An -c "$work/field" | tr -s " \n" " ")"
}

# Runs nimbra-fix; its exit status and standard error land in $status and $errors, and what
# change_ms needs in $stamps_before and $fix_start.
run_fix() {
    stamps_before=$(wc -l <"$work/field.stamps")
    fix_start=$(date +%s%N)
    "$fix_bin" "$@" 2>"$work/errors"
    status=$?
    errors=$(cat "$work/errors")
}

# Prints the time from the last run_fix's start to the field's last change, in milliseconds, or
# "-" when it did not change; called once the field holds what it should.
change_ms() {
    if [ "$(wc -l <"$work/field.stamps")" -gt "$stamps_before" ]; then
        local changed
        changed=$(tail -n 1 "$work/field.stamps" | cut -d ' ' -f 2)
        echo $(((changed - fix_start) / 1000000))
    else
        echo "-"
    fi
}

everyday_cases() {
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
    one_line_ms=$(change_ms)
    echo "time from start to replaced text: $one_line_ms ms"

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
    echo "time from start to replaced text: $(change_ms) ms"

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

    # --- a double press: two runs at the same instant repair once, the other changes nothing and
    # says so in one line; the clipboard ends as it was and no key stays pressed
    printf 'Ghbdsn? cdsn!' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf 'ORIGINAL-2' >"$work/kept"
    set_clipboard <"$work/kept"
    "$fix_bin" 2>"$work/errors.1" &
    first=$!
    "$fix_bin" 2>"$work/errors.2" &
    second=$!
    wait "$first"
    status1=$?
    wait "$second"
    status2=$?
    expect 'Привіт, світ!'
    wait_for_field "$work/expected"
    check "double press: one repairs, one refuses" "0 1" "$(printf '%s\n' "$status1" "$status2" | sort | tr '\n' ' ' | sed 's/ $//')"
    check "double press: the refusal in one line" \
        "nimbra-fix: another nimbra-fix is at work on this display; nothing was changed" \
        "$(cat "$work/errors.1" "$work/errors.2")"
    check_file "double press: field repaired once" "$work/expected" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard"
    check_file "double press: clipboard as it was" "$work/kept" "$work/clipboard"
    printf '' >"$work/start"
    start_field "$work/start"
    xdotool type b
    expect 'b'
    wait_for_field "$work/expected"
    check_file "double press: no key stays pressed" "$work/expected" "$work/field"

    # --- an image on the clipboard comes back as an image only, not labelled as text
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    convert -size 3x2 xc:blue "png:$work/kept.png"
    set_clipboard image/png <"$work/kept.png"
    run_fix
    check "image: exit status 0" "0" "$status"
    check "image: offered as an image, not as text" "image/png" \
        "$(xclip -o -selection clipboard -t TARGETS | grep -v -x -e TARGETS -e TIMESTAMP -e MULTIPLE | tr '\n' ' ' | sed 's/ $//')"
    xclip -o -selection clipboard -t image/png >"$work/clipboard.png"
    check_file "image: the image's own data" "$work/kept.png" "$work/clipboard.png"

    # --- a clipboard of several types (rich text) comes back with every type, each with its own data
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf '<b>bold</b> text' >"$work/kept.html"
    printf 'bold text' >"$work/kept"
    "$clip_owner_bin" "$work/kept.html" "$work/kept" >"$work/owner.out" 2>"$work/owner.log" &
    owner_pid=$!
    wait_until 50 test -s "$work/owner.out" || fail_now "clip_owner did not take the clipboard"
    run_fix
    kill "$owner_pid"
    wait "$owner_pid" 2>/dev/null
    owner_pid=
    check "rich clipboard: exit status 0" "0" "$status"
    check "rich clipboard: nothing said" "" "$errors"
    expect 'Привіт'
    wait_for_field "$work/expected"
    check_file "rich clipboard: field repaired" "$work/expected" "$work/field"
    xclip -o -selection clipboard -t text/html >"$work/clipboard.html"
    check_file "rich clipboard: HTML back" "$work/kept.html" "$work/clipboard.html"
    xclip -o -selection clipboard -t UTF8_STRING >"$work/clipboard"
    check_file "rich clipboard: text back" "$work/kept" "$work/clipboard"

    # --- --line: the line before the cursor is selected, repaired and pasted; --word: the last word
    printf 'ok\nGhbdsn? cdsn!' >"$work/start"
    start_field "$work/start"
    printf 'mine' >"$work/kept"
    set_clipboard <"$work/kept"
    run_fix --line
    expect 'ok\nПривіт, світ!'
    wait_for_field "$work/expected"
    check "line: exit status 0" "0" "$status"
    check_file "line: the line repaired" "$work/expected" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard"
    check_file "line: clipboard text back" "$work/kept" "$work/clipboard"
    echo "time from start to replaced text (--line): $(change_ms) ms"
    printf 'Hello ghbdsn' >"$work/start"
    start_field "$work/start"
    run_fix --word
    expect 'Hello привіт'
    wait_for_field "$work/expected"
    check "word: exit status 0" "0" "$status"
    check_file "word: the last word repaired" "$work/expected" "$work/field"
    printf 'Hello\n' >"$work/start"
    start_field "$work/start"
    run_fix --line
    check "line, nothing before the cursor: exit status 1" "1" "$status"
    check "line, nothing before the cursor: one line" \
        "nimbra-fix: the line holds no text before the cursor" "$errors"
    check_file "line, nothing before the cursor: field unchanged" "$work/start" "$work/field"

    # --- pressed again on what it pasted, it pastes the original back (explain would find nothing
    # more to change in its own result)
    printf 'дякую)))' >"$work/start"
    start_field "$work/start"
    run_fix explain --line
    expect 'дякую[хочу тебе]'
    wait_for_field "$work/expected"
    check_file "undo: explained first" "$work/expected" "$work/field"
    run_fix explain --line
    check "undo: exit status 0" "0" "$status"
    wait_for_field "$work/start"
    check_file "undo: the original back" "$work/start" "$work/field"

    # --- without xdotool on the PATH: either it is not needed, or nothing changes and the exit
    # status is 1; the clipboard never ends up replaced
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf 'mine' >"$work/kept"
    set_clipboard <"$work/kept"
    mkdir -p "$work/bin"
    ln -sf "$(command -v xclip)" "$work/bin/xclip"
    PATH=$work/bin "$fix_bin" 2>"$work/errors"
    status=$?
    check "no xdotool: not exit status 3" "no" "$([ "$status" = 3 ] && echo yes || echo no)"
    wait_until 20 selection_holds clipboard UTF8_STRING "$work/kept"
    xclip -o -selection clipboard >"$work/clipboard"
    check_file "no xdotool: clipboard kept" "$work/kept" "$work/clipboard"

    # --- messages that name the cause: a display that cannot be opened, the clipboard's invalid text
    DISPLAY=:239 "$fix_bin" 2>"$work/errors"
    check "dead display: exit status 1" "1" "$?"
    check "dead display: one line" "nimbra-fix: cannot open display :239" "$(cat "$work/errors")"
    printf 'ok ' >"$work/start"
    start_field "$work/start"
    xclip -i -selection primary </dev/null
    printf 'ghbdsn\377' | set_clipboard
    run_fix
    check "invalid clipboard text: exit status 1" "1" "$status"
    check "invalid clipboard text: names the clipboard" \
        "nimbra-fix: the clipboard's text is not valid UTF-8; nothing was changed" "$errors"
    check_file "invalid clipboard text: field unchanged" "$work/start" "$work/field"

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
}

# shellcheck disable=SC2317 # called through wait_until
selection_owned() { # selection: some program answers for it
    xclip -o -selection "$1" -t TARGETS >/dev/null 2>&1
}

large_cases() {
    # --- a selection larger than one request, which its owner hands over in pieces: it is read in
    # full and pasted in full (in pieces again), never taken for "nothing selected"
    printf '' >"$work/start"
    start_field "$work/start"
    yes 'Ghbdsn cdsn' | head -c 3000000 | xclip -i -selection primary
    printf 'ghbdsn' | set_clipboard
    run_fix
    yes 'Привіт світ' | head -n 250000 >"$work/expected"
    wait_until 100 field_holds "$work/expected"
    check "large selection: exit status 0" "0" "$status"
    check "large selection: pasted in full" "$(md5sum <"$work/expected")" "$(md5sum <"$work/field")"
    xclip -o -selection clipboard >"$work/clipboard"
    check "large selection: clipboard text back" "ghbdsn" "$(cat "$work/clipboard")"

    # --- a clipboard owner that does not answer: nothing changes, one line says why
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf 'held' >"$work/kept"
    set_clipboard <"$work/kept"
    # shellcheck disable=SC2009 # the xclip that owns the clipboard now, the newest one
    owner=$(pgrep -n -f "^xclip -i -selection clipboard")
    kill -STOP "$owner"
    run_fix
    kill -CONT "$owner"
    check "silent owner: exit status 1" "1" "$status"
    check "silent owner: one line" \
        "nimbra-fix: the clipboard's owner does not answer within 1 s; nothing was changed" "$errors"
    check_file "silent owner: field unchanged" "$work/start" "$work/field"
    # (The clipboard itself is not checked afterwards: woken up, xclip answers the request nimbra-fix
    # left behind, finds its window gone and ends on the X error, as xclip does.)

    # --- a selection so large that the field takes seconds to hand it over: refused in one line,
    # nothing changed (never taken for "nothing selected", which would paste the clipboard over it)
    yes 'Ghbdsn cdsn' | head -c 16800000 >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf 'ghbdsn' | set_clipboard
    # The field owns the selection once it has gathered it.
    wait_until 300 selection_owned primary
    run_fix
    check "huge selection: exit status 1" "1" "$status"
    check "huge selection: one line" \
        "nimbra-fix: the selection's owner does not answer within 1 s; nothing was changed" "$errors"
    check_file "huge selection: field unchanged" "$work/start" "$work/field"
}

# A fresh server for each part: no program owns a selection yet.
if [ "$part" = everyday ]; then
    everyday_cases
    echo "time from start to replaced text (one line): $one_line_ms ms"
else
    large_cases
fi
finish
