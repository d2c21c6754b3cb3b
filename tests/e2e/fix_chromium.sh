#!/usr/bin/env bash
# nimbra-fix in a browser: Chromium showing a local page with a <textarea> (fix_page.html), in a
# real X server. One line and several lines with emoji repaired, a repair undone by pressing
# again (with nothing selected again), --line, the line before the cursor when nothing is
# selected, and the clipboard's text pasted at the cursor with --clipboard; the clipboard must end
# as it was. The text area is read by selecting all of it and reading the primary selection.
# Usage: fix_chromium.sh NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or chromium is missing.
set -uo pipefail

fix_bin=$1
page=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fix_page.html
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip chromium
begin_test "fix Chromium e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${browser_pid:-}" ] && kill "$browser_pid" 2>/dev/null
}

start_fix_session

# shellcheck disable=SC2317 # called through wait_until
page_shown() {
    xdotool search --onlyvisible --name "nimbra-fix test page" >/dev/null 2>&1
}

start_page() { # start-file: a fresh browser window whose text area holds the file's text
    if [ -n "${browser_pid:-}" ]; then
        kill "$browser_pid" 2>/dev/null
        wait "$browser_pid" 2>/dev/null
    fi
    local text
    text=$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(open(sys.argv[1], encoding="utf-8").read()))' "$1")
    # As root the browser runs only without its sandbox; the GPU is not there under Xvfb.
    chromium --no-sandbox --no-first-run --disable-gpu --password-store=basic \
        --user-data-dir="$work/profile" --app="file://$page#$text" >"$work/browser.log" 2>&1 &
    browser_pid=$!
    wait_until 300 page_shown ||
        fail_now "the browser showed no page within $((30 * time_scale)) s: $(tail -n 3 "$work/browser.log")"
    window=$(xdotool search --onlyvisible --name "nimbra-fix test page" 2>/dev/null | head -n 1)
    xdotool windowfocus --sync "$window"
    read_field "$1" >/dev/null || fail_now "the text area did not start with the text"
}

# shellcheck disable=SC2317 # called through wait_until
title_holds() { # file: the text area's text, read from the window's title, is the file's
    xdotool getwindowname "$window" 2>/dev/null |
        /usr/bin/python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.stdin.read().rstrip("\n").split(" ", 3)[3]))' \
            >"$work/field" 2>/dev/null
    cmp -s "$1" "$work/field"
}

# Prints the text area's text once it is the file's (waiting up to 3 s, scaled); status 1 if never.
read_field() { # expected-file
    wait_until 30 title_holds "$1"
    local held=$?
    cat "$work/field"
    return "$held"
}

check_case() { # name: the text area holds the expected text, the clipboard its old one
    check "$1: exit status 0" "0" "$status"
    check "$1: nothing said" "" "$errors"
    read_field "$work/expected" >/dev/null
    check_file "$1: text area" "$work/expected" "$work/field"
    xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null
    check_file "$1: clipboard text back" "$work/kept" "$work/clipboard"
}

printf 'keep me 😀\n' >"$work/kept"
set_clipboard <"$work/kept"

# --- one line, selected
printf 'Ghbdsn? cdsn!' >"$work/start"
start_page "$work/start"
xdotool key ctrl+a
run_fix
expect 'Привіт, світ!'
check_case "one line"

# --- several lines with emoji, selected
printf -- '-Ghbdsn "lheu" \\ 😀\nzr cghfdb?\n\n' >"$work/start"
start_page "$work/start"
xdotool key ctrl+a
run_fix
expect '-Привіт "друг" \\ 😀\nяк справи,\n\n'
check_case "several lines"

# --- --line, and pressed again: the original back
printf 'дякую)))' >"$work/start"
start_page "$work/start"
run_fix explain --line
expect 'дякую[хочу тебе]'
check_case "--line"
run_fix explain --line
cp "$work/start" "$work/expected"
check_case "undo"

# --- one line selected and repaired, then pressed again with nothing selected: the original back
printf 'ghbdsn cdsn' >"$work/start"
start_page "$work/start"
xdotool key ctrl+a
run_fix
expect 'привіт світ'
check_case "repaired"
run_fix
cp "$work/start" "$work/expected"
check_case "pressed again"

# --- nothing selected: the line before the cursor, word by word; the clipboard's text is not taken
printf 'ok\nПривіт, як справи? Lj,hbq ltym/' >"$work/start"
start_page "$work/start"
run_fix
expect 'ok\nПривіт, як справи? Добрий день.'
check_case "nothing selected"

# --- --clipboard: the clipboard's text, repaired, is pasted at the cursor
printf 'ok ' >"$work/start"
start_page "$work/start"
printf 'ghbdsn' >"$work/kept"
set_clipboard <"$work/kept"
run_fix --clipboard
expect 'ok привіт'
check_case "--clipboard"

finish
