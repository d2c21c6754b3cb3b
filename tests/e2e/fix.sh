#!/usr/bin/env bash
# nimbra-fix against a Qt text field of another process in a real X server: the field starts with
# garbled text, which is selected with the keyboard, nimbra-fix runs as a keyboard shortcut would
# start it, and the field must then hold the repaired text while the clipboard holds exactly what
# it held before. The cases come in two parts, run as two tests: everyday selections and
# clipboards; large selections and owners that do not answer; and hostile owners, clipboard
# managers, the keyboard's layout and the notifications.
# Usage: fix.sh NIMBRA_FIX FIX_FIELD CLIP_OWNER HOSTILE_OWNER XKB_GROUP everyday|large|hostile
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or ImageMagick's convert is missing.
set -uo pipefail

fix_bin=$1
field_bin=$2
clip_owner_bin=$3
hostile_owner_bin=$4
xkb_group_bin=$5
part=$6
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip convert
case $part in
everyday | large | hostile) ;;
*)
    echo "fix.sh: unknown part '$part' (everyday, large or hostile)" >&2
    exit 2
    ;;
esac
begin_test "fix e2e ($part)"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${service_pid:-}" ] && kill "$service_pid" 2>/dev/null
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
    [ -n "${manager_pid:-}" ] && kill "$manager_pid" 2>/dev/null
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
    await_window "$field_pid" 600 "the test field" "$work/field.log"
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
    # --- nothing selected (a fresh server: no program owns a selection yet): the line before the
    # cursor is repaired word by word; the clipboard is never read as the text to repair
    printf 'Привіт, як справи? Lj,hbq ltym/' >"$work/start"
    start_field "$work/start"
    printf 'ghbdsn' >"$work/kept"
    set_clipboard <"$work/kept"
    run_fix
    expect 'Привіт, як справи? Добрий день.'
    wait_for_field "$work/expected"
    check "nothing selected: exit status 0" "0" "$status"
    check "nothing selected: nothing said" "" "$errors"
    check_file "nothing selected: the line repaired" "$work/expected" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard"
    check_file "nothing selected: clipboard text back" "$work/kept" "$work/clipboard"

    # --- text selected, deleted, and then new text typed: the field goes on offering the deleted
    # text as its selection, and a key has come since; it is never converted and pasted at the
    # cursor (nor, pressed again, put back): nothing changes and one line says so. Selected anew,
    # the text is repaired.
    printf '' >"$work/start"
    start_field "$work/start"
    xdotool type 'old text'
    expect 'old text'
    wait_for_field "$work/expected"
    xdotool key ctrl+a BackSpace
    xdotool type 'Ghbdsn '
    expect 'Ghbdsn '
    wait_for_field "$work/expected"
    run_fix
    check "deleted selection: exit status 1" "1" "$status"
    check "deleted selection: one line" \
        "nimbra-fix: the window took keys since its text was selected and does not show it selected; nothing was changed: select the text and press again" \
        "$errors"
    # Pressed again, the press refuses once more, or (on a busy machine, where the window may
    # have handed a selection over anew) repairs what the field shows before the cursor or finds
    # nothing to change. Whatever it does, the deleted text never comes back.
    run_fix
    if [ "$status" = 0 ]; then
        echo "deleted selection, again: exit status 0 (${errors:-nothing said})"
        if [[ $errors == *"needs no change"* ]]; then
            expect 'Ghbdsn '
        else
            expect 'Привіт '
            wait_for_field "$work/expected"
        fi
        check_file "deleted selection, again: the field repaired or unchanged" \
            "$work/expected" "$work/field"
    else
        check "deleted selection, again: exit status 1" "1" "$status"
        check_file "deleted selection: field unchanged" "$work/expected" "$work/field"
        xdotool key ctrl+a
        run_fix
        expect 'Привіт '
        wait_for_field "$work/expected"
        check "deleted selection, selected anew: exit status 0" "0" "$status"
        check_file "deleted selection, selected anew: repaired" "$work/expected" "$work/field"
    fi

    # --- a key that changes nothing after the text was selected (a shortcut's modifier reaches the
    # window): the selection is still there and is repaired, also with its cursor end at the
    # field's start, where Shift+Left moves nothing
    printf 'Ghbdsn? cdsn!' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    xdotool key ctrl
    run_fix
    expect 'Привіт, світ!'
    wait_for_field "$work/expected"
    check "modifier after selecting: exit status 0" "0" "$status"
    check_file "modifier after selecting: repaired" "$work/expected" "$work/field"
    start_field "$work/start"
    xdotool key End shift+Home
    xdotool key ctrl
    run_fix
    wait_for_field "$work/expected"
    check "selected back to the start: exit status 0" "0" "$status"
    check_file "selected back to the start: repaired" "$work/expected" "$work/field"
    xdotool type 'x'
    expect 'Привіт, світ!x'
    wait_for_field "$work/expected"
    check_file "selected back to the start: the cursor after the repair" "$work/expected" "$work/field"

    # --- an empty field: one line, exit status 1, nothing changes
    printf '' >"$work/start"
    start_field "$work/start"
    run_fix
    check "empty: exit status 1" "1" "$status"
    check "empty: one line" "nimbra-fix: the line holds no text before the cursor" "$errors"
    check_file "empty: field unchanged" "$work/start" "$work/field"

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

    # --- --clipboard: the clipboard's text is explained and pasted at the cursor (with Ctrl+V this
    # time), and the clipboard keeps it
    printf 'ok ' >"$work/start"
    start_field "$work/start"
    printf 'дякую)))' >"$work/kept"
    set_clipboard <"$work/kept"
    run_fix explain --clipboard --keys ctrl+v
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
    wait_until 100 test -s "$work/owner.out" || fail_now "clip_owner did not take the clipboard"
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

    # --- --line: the line before the cursor is selected, repaired and pasted; --word: the last word,
    # found between spaces (the keys of б ю ж є х ї are letters); a word the repair judges correct is
    # never converted, and when nothing needs repair only the last word is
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
    while IFS='|' read -r name option start expected; do
        expect "$start"
        mv "$work/expected" "$work/start"
        start_field "$work/start"
        if [ "$option" = - ]; then run_fix; else run_fix "$option"; fi
        expect "$expected"
        wait_for_field "$work/expected"
        check "$name: exit status 0" "0" "$status"
        check_file "$name" "$work/expected" "$work/field"
    done <<'CASES'
word: the last word repaired|--word|Hello ghbdsn|Hello привіт
word: a sign key ends the word|--word|Ghbdsn? zr cghfdb&|Ghbdsn? zr справи?
word: a letter key starts the word|--word|Ghbdsn? ;bnnz|Ghbdsn? життя
word: on the last of several lines|--word|ok\nyes ghbdsn|ok\nyes привіт
line: a correct line keeps all but its last word|--line|Існують кілька груп метасимволів.|Існують кілька груп vtnfcbvdjksd/
nothing selected: a half-garbled line repaired word by word|-|Перший розділ, wt Vjdf /|Перший розділ, це Мова .
nothing selected: on the last of several lines|-|ok\nGhbdsn? cdsn!|ok\nПривіт, світ!
CASES
    printf 'Hello ghbdsn\n' >"$work/start"
    start_field "$work/start"
    run_fix --word
    check "word, empty line: exit status 1" "1" "$status"
    check "word, empty line: one line" "nimbra-fix: there is no word before the cursor" "$errors"
    xdotool type x
    expect 'Hello ghbdsn\nx'
    wait_for_field "$work/expected"
    check_file "word, empty line: the cursor where it was" "$work/expected" "$work/field"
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

    # --- pressed again right after a repair, with nothing selected again: the text pasted is selected
    # back, checked and replaced by the original; once more, and the repair is back. Typed on after
    # it, the text before the cursor is no longer what was pasted: nothing changes, and one line says so
    printf 'ghbdsn cdsn' >"$work/start"
    start_field "$work/start"
    printf 'ORIGINAL' >"$work/kept"
    set_clipboard <"$work/kept"
    xdotool key ctrl+a
    run_fix
    expect 'привіт світ'
    wait_for_field "$work/expected"
    check_file "press again: repaired first" "$work/expected" "$work/field"
    run_fix
    wait_for_field "$work/start"
    check "press again: exit status 0" "0" "$status"
    check "press again: nothing said" "" "$errors"
    check_file "press again: the original back" "$work/start" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard"
    check_file "press again: clipboard as it was" "$work/kept" "$work/clipboard"
    run_fix
    wait_for_field "$work/expected"
    check_file "press a third time: the repair back" "$work/expected" "$work/field"
    # Typed on after the repair, the key repairs what was typed: the undo is over.
    xdotool type ' ltym'
    expect 'привіт світ ltym'
    wait_for_field "$work/expected"
    run_fix
    check "typed on: exit status 0" "0" "$status"
    check "typed on: nothing said" "" "$errors"
    expect 'привіт світ день'
    wait_for_field "$work/expected"
    check_file "typed on: the new word repaired" "$work/expected" "$work/field"
    xdotool type '!'
    expect 'привіт світ день!'
    wait_for_field "$work/expected"
    check_file "typed on: the cursor after the repair" "$work/expected" "$work/field"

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
    wait_until 100 selection_holds clipboard UTF8_STRING "$work/kept"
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
    run_fix --clipboard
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

    # --- repaired, then the same garbled text typed again and selected anew: the field may go on
    # offering the text the paste replaced, which is no selection, but this one was made after the
    # paste: it is the user's, repaired at once (never taken for an undo, nor waited on as one)
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    run_fix
    expect 'Привіт'
    wait_for_field "$work/expected"
    xdotool key ctrl+a
    xdotool type 'ntcn Ghbdsn'
    expect 'ntcn Ghbdsn'
    wait_for_field "$work/expected"
    xdotool key --repeat 6 shift+Left
    printf 'Ghbdsn' >"$work/selected"
    wait_until 100 selection_holds primary UTF8_STRING "$work/selected" ||
        fail_now "the field did not select the word"
    run_fix
    expect 'ntcn Привіт'
    wait_for_field "$work/expected"
    check "selected anew: exit status 0" "0" "$status${errors:+ ($errors)}"
    check_file "selected anew: the selection repaired" "$work/expected" "$work/field"
    echo "selected anew: from start to replaced text: $(change_ms) ms"
}

# shellcheck disable=SC2317 # called through wait_until
selection_owned() { # selection: some program answers for it
    xclip -o -selection "$1" -t TARGETS >/dev/null 2>&1
}

large_cases() {
    # --- a selection larger than one request, which the field hands over in pieces: it is read in
    # full and pasted in full (in pieces again), never taken for "nothing selected"
    yes 'Ghbdsn cdsn' | head -c 600000 >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    wait_until 100 selection_owned primary
    printf 'ghbdsn' | set_clipboard
    run_fix
    yes 'Привіт світ' | head -n 50000 >"$work/expected"
    wait_until 600 field_holds "$work/expected"
    check "large selection: exit status 0" "0" "$status${errors:+ ($errors)}"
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
    # Usually the field is still gathering the text when the second is up. On a loaded machine it
    # may hand it over in time and then be too busy to take the paste before the run's time is
    # up: either way nothing changes, and the one line says which.
    case $status in
    3)
        check "huge selection: one line" \
            "nimbra-fix: no window took the paste; nothing was changed and the clipboard has its content back" "$errors"
        ;;
    *)
        check "huge selection: exit status 1" "1" "$status"
        check "huge selection: one line" \
            "nimbra-fix: the selection's owner does not answer within 1 s; nothing was changed" "$errors"
        ;;
    esac
    # Once the field answers again it has handled every key sent before.
    wait_until 300 selection_owned primary
    check_file "huge selection: field unchanged" "$work/start" "$work/field"
}

hostile_cases() {
    # --- hostile owners. A clipboard of eight types more, each given only after 0.9 s: the run is
    # capped (the clipboard gets a second of it), the field is repaired and the types that could not
    # be read are named
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    printf '<b>bold</b>' >"$work/kept.html"
    printf 'bold' >"$work/kept"
    rm -f "$work/owner.out"
    "$clip_owner_bin" --slow "$work/kept.html" "$work/kept" >"$work/owner.out" 2>"$work/owner.log" &
    owner_pid=$!
    wait_until 100 test -s "$work/owner.out" || fail_now "the owner did not take the selection"
    started=$(date +%s%N)
    run_fix
    took_ms=$((($(date +%s%N) - started) / 1000000))
    kill "$owner_pid"
    wait "$owner_pid" 2>/dev/null
    owner_pid=
    expect 'Привіт'
    wait_for_field "$work/expected"
    check "slow clipboard: exit status 0" "0" "$status"
    check_file "slow clipboard: field repaired" "$work/expected" "$work/field"
    check "slow clipboard: names what it could not keep" "yes" \
        "$(grep -q '^nimbra-fix: the clipboard could not keep what it held as .*application/x-slow-8; the rest is back$' <<<"$errors" && echo yes)"
    # (Eight answers of 0.9 s each would take over 7 s; the bound is generous for a busy machine.)
    check "slow clipboard: the run is capped" "yes" "$([ "$took_ms" -lt 5000 ] && echo yes || echo "no: $took_ms ms")"

    # Selected text offered in 32-bit units, and an incremental transfer whose piece is another
    # one: refused, nothing changed
    for mode in format32 incr-incr; do
        printf 'Ghbdsn' >"$work/start"
        start_field "$work/start"
        rm -f "$work/owner.out"
        "$hostile_owner_bin" PRIMARY "$mode" Ghbdsn >"$work/owner.out" 2>"$work/owner.log" &
        owner_pid=$!
        wait_until 100 test -s "$work/owner.out" || fail_now "the owner did not take the selection"
        # Its own selection, in the focused window: another program's is never read at all.
        xdotool windowfocus --sync "$(cut -d ' ' -f 2 "$work/owner.out")"
        run_fix
        kill "$owner_pid" 2>/dev/null
        wait "$owner_pid" 2>/dev/null
        owner_pid=
        check "$mode selection: exit status 1" "1" "$status"
        case $mode in
        format32) said="nimbra-fix: the selection's owner gives no text but data in 32-bit units; nothing was changed" ;;
        *) said="nimbra-fix: the selection's owner broke off its transfer; nothing was changed" ;;
        esac
        check "$mode selection: one line" "$said" "$errors"
        check_file "$mode selection: field unchanged" "$work/start" "$work/field"
    done

    # A clipboard owner that ends in the middle of handing over its text: the field is repaired, and
    # the line says the clipboard is empty now, as it is
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    rm -f "$work/owner.out"
    "$hostile_owner_bin" CLIPBOARD incr-die 'held text' >"$work/owner.out" 2>"$work/owner.log" &
    owner_pid=$!
    wait_until 100 test -s "$work/owner.out" || fail_now "the owner did not take the selection"
    run_fix
    wait "$owner_pid" 2>/dev/null
    owner_pid=
    expect 'Привіт'
    wait_for_field "$work/expected"
    check "owner gone mid-transfer: exit status 0" "0" "$status"
    check_file "owner gone mid-transfer: field repaired" "$work/expected" "$work/field"
    check "owner gone mid-transfer: one true line" \
        "nimbra-fix: the clipboard could not keep what it held as UTF8_STRING; it is empty now" "$errors"
    xclip -o -selection clipboard >/dev/null 2>&1
    check "owner gone mid-transfer: the clipboard is empty" "1" "$?"

    # A runtime folder that does not exist: nimbra-fix keeps its lock and undo in a folder of its own
    # in the temporary folder, the test's own: never in one another run (or nimbra-auto running
    # there) shares
    printf 'Ghbdsn' >"$work/start"
    start_field "$work/start"
    xdotool key ctrl+a
    XDG_RUNTIME_DIR=/nonexistent run_fix
    expect 'Привіт'
    wait_for_field "$work/expected"
    check "no runtime folder: exit status 0" "0" "$status${errors:+ ($errors)}"
    check_file "no runtime folder: field repaired" "$work/expected" "$work/field"
    check "no runtime folder: the undo kept in the test's temporary folder" "yes" \
        "$([ -s "$TMPDIR/nimbra-fix-$(id -u)/nimbra-fix-undo-$DISPLAY" ] && echo yes || echo no)"

    # --- clipboard managers: one that takes every clipboard at once, and one that leaves a clipboard
    # marked as a secret alone
    selected_ghbdsn() {
        printf 'Ghbdsn' >"$work/start"
        start_field "$work/start"
        xdotool key ctrl+a
    }
    check_clip_managers "Qt" selected_ghbdsn

    # --- the keyboard's layout: locked to the layout the text was repaired into, read back through
    # XKB; left alone with --keep-layout
    check_layout_lock "Qt" start_field

    # --- Caps Lock on by mistake, typed as keys: the case comes back turned and Caps Lock is
    # switched off through XKB
    : >"$work/start"
    start_field "$work/start"
    xdotool key Caps_Lock
    xdotool type --delay 30 'Hello world'
    expect 'hELLO WORLD'
    wait_for_field "$work/expected"
    check "Qt Caps Lock on: typed" "hELLO WORLD" "$(cat "$work/field")"
    run_fix
    expect 'Hello world'
    wait_for_field "$work/expected"
    check "Qt Caps Lock on: field" "Hello world" "$(cat "$work/field")"
    check "Qt Caps Lock on: switched off" "off" \
        "$(xset q | sed -n 's/.*Caps Lock: *\([a-z]*\).*/\1/p')"

    # --- notifications, on a private session bus with a stand-in notification service: run as a
    # shortcut runs it (standard error not a terminal), every outcome but a plain success is shown,
    # and so is the first use's compiling of the dictionaries; without the service nothing changes
    if /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null && command -v dbus-daemon >/dev/null; then
        dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
        bus_pid=$(cat "$work/bus.pid")
        bus_address=$(cat "$work/bus.address")
        : >"$work/notifications"
        DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 \
            "$(dirname "${BASH_SOURCE[0]}")/notify_service.py" "$work/notifications" \
            >"$work/service.out" 2>"$work/service.log" &
        service_pid=$!
        wait_until 30 grep -q '^ready$' "$work/service.out" ||
            fail_now "the notification service did not start: $(cat "$work/service.log")"
        printf '12:30 ?!' >"$work/start"
        start_field "$work/start"
        DBUS_SESSION_BUS_ADDRESS=$bus_address run_fix
        check "notification: exit status 0" "0" "$status"
        check "notification: needs no change" "nimbra-fix: the text needs no change" "$(cat "$work/notifications")"
        printf 'Ghbdsn' >"$work/start"
        start_field "$work/start"
        : >"$work/notifications"
        DBUS_SESSION_BUS_ADDRESS=$bus_address XDG_CACHE_HOME=$work/fresh-cache run_fix
        expect 'Привіт'
        wait_for_field "$work/expected"
        check_file "notification, first use: field repaired" "$work/expected" "$work/field"
        check "notification, first use: the dictionaries, and nothing for the success" \
            "nimbra-fix: preparing the dictionaries (first use)…" "$(cat "$work/notifications")"
        kill "$service_pid"
        wait "$service_pid" 2>/dev/null
        service_pid=
        printf '12:30 ?!' >"$work/start"
        start_field "$work/start"
        DBUS_SESSION_BUS_ADDRESS=$bus_address run_fix
        check "no notification service: exit status 0" "0" "$status"
        check "no notification service: the line still said" "nimbra-fix: the text needs no change" "$errors"
        kill "$bus_pid"
        bus_pid=
    else
        echo "SKIP  notifications: python3-gi or dbus-daemon is not installed"
    fi

}

# A fresh server for each part: no program owns a selection yet.
case $part in
everyday)
    everyday_cases
    echo "time from start to replaced text (one line): $one_line_ms ms"
    ;;
large) large_cases ;;
hostile) hostile_cases ;;
esac
finish
