#!/usr/bin/env bash
# nimbra-fix in xterm running bash, in a real X server. A terminal pastes at its cursor, not over
# the selection: a repaired selection becomes the primary selection (exit status 3, one line), so
# that Shift+Insert pastes it, the clipboard keeps what it held, and the command line keeps what
# it had; --line, and a press with nothing selected, are refused (a terminal
# cannot be made to select); with --clipboard the clipboard's text, repaired, is pasted at the cursor. After each case Return runs the command line, and bash
# writes it to a file for the test to read.
# Usage: fix_xterm.sh NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool, xclip, xterm or bash is missing.
set -uo pipefail

fix_bin=$1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
require_tools Xvfb xdotool xclip xterm bash
begin_test "fix xterm e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${xterm_pid:-}" ] && kill "$xterm_pid" 2>/dev/null
}

start_fix_session
export LC_ALL=C.UTF-8

# bash without start-up files; after each command it writes the command line to $work/line.
cat >"$work/bashrc" <<RC
PS1='$ '
tty >"$work/tty"
PROMPT_COMMAND='fc -ln -1 | sed "s/^[[:space:]]*//" >"$work/line.new" && mv "$work/line.new" "$work/line"'
RC
# allowWindowOps lets the test have xterm select text of its own (see xterm_selects).
xterm -u8 -geometry 80x10 -xrm 'XTerm*allowWindowOps: true' -e bash --noprofile --rcfile "$work/bashrc" -i 2>"$work/xterm.log" &
xterm_pid=$!
await_window "$xterm_pid" 600 xterm "$work/xterm.log"
xdotool windowfocus --sync "$window"
# bash writes the file at its first prompt too, once it reads keys.
wait_until 100 test -f "$work/line" || fail_now "bash in xterm showed no prompt: $(cat "$work/xterm.log")"

# xterm selects the text as its own, as a selection made with its mouse is: the text goes to its
# screen as a request to set the primary selection (OSC 52), which xterm then owns. A selection
# another program owns is never taken.
xterm_selects() { # < text
    cat >"$work/selected"
    printf '\033]52;p;%s\a' "$(base64 -w 0 <"$work/selected")" >"$(cat "$work/tty")"
    wait_until 100 selection_holds primary UTF8_STRING "$work/selected" ||
        fail_now "xterm did not take the primary selection"
}

# Runs the command line and prints it as bash read it.
command_line() {
    rm -f "$work/line"
    xdotool key Return
    wait_until 30 test -f "$work/line"
    cat "$work/line" 2>/dev/null
}

# --- one line selected (the terminal's own selection, as one made with the mouse is): the
# result is the primary selection, the clipboard keeps its text, the command line keeps the text
# beside which a paste would have landed, and Shift+Insert pastes the result
printf 'mine' >"$work/kept"
set_selection clipboard <"$work/kept"
xdotool type ': Ghbdsn? cdsn!'
printf 'Ghbdsn? cdsn!' | xterm_selects
run_fix
check "selection: exit status 3" "3" "$status"
check "selection: one line" \
    "nimbra-fix: a terminal pastes beside the selection, not over it: the result is the selected text now (paste it with Shift+Insert or a middle click in place of the old one); the clipboard is as it was" \
    "$errors"
expect 'Привіт, світ!'
xclip -o -selection primary >"$work/primary"
check_file "selection: result as the primary selection" "$work/expected" "$work/primary"
xclip -o -selection clipboard >"$work/clipboard"
check_file "selection: clipboard as it was" "$work/kept" "$work/clipboard"
check "selection: command line unchanged" ": Ghbdsn? cdsn!" "$(command_line)"
xdotool type ': '
xdotool key shift+Insert
check "selection: Shift+Insert pastes the result" ": Привіт, світ!" "$(command_line)"

# --- several lines with emoji, selected: the same
xdotool type ': x'
printf -- '-Ghbdsn "lheu" 😀\nzr cghfdb?\n' | xterm_selects
run_fix
check "several lines: exit status 3" "3" "$status"
expect '-Привіт "друг" 😀\nяк справи,\n'
xclip -o -selection primary >"$work/primary"
check_file "several lines: result as the primary selection" "$work/expected" "$work/primary"
xclip -o -selection clipboard >"$work/clipboard"
check_file "several lines: clipboard as it was" "$work/kept" "$work/clipboard"
check "several lines: command line unchanged" ": x" "$(command_line)"

# --- --line, and nothing selected, cannot select in a terminal: refused, nothing changed; the
# clipboard's text is never taken instead
for option in --line ""; do
    xdotool type ': ghbdsn'
    printf 'mine' | set_selection clipboard
    xclip -i -selection primary </dev/null
    run_fix ${option:+"$option"}
    check "refused ${option:-nothing selected}: exit status 1" "1" "$status"
    check "refused ${option:-nothing selected}: one line" \
        "nimbra-fix: a terminal does not let nimbra-fix select the text before its cursor; select the text and press again" \
        "$errors"
    check "refused ${option:-nothing selected}: clipboard unchanged" "mine" "$(xclip -o -selection clipboard)"
    check "refused ${option:-nothing selected}: command line unchanged" ": ghbdsn" "$(command_line)"
done

# --- --clipboard: the clipboard's text, repaired, is pasted at the cursor, and the clipboard keeps
# its text
xdotool type ': ok '
printf 'ghbdsn 😀' | set_selection clipboard
xclip -i -selection primary </dev/null
run_fix --clipboard
check "nothing selected: exit status 0" "0" "$status"
check "nothing selected: nothing said" "" "$errors"
check "nothing selected: pasted at the cursor" ": ok привіт 😀" "$(command_line)"
check "nothing selected: clipboard text back" "ghbdsn 😀" "$(xclip -o -selection clipboard)"

finish
