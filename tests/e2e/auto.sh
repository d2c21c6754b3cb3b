#!/usr/bin/env bash
# nimbra-auto in a real X server with a US and a Ukrainian layout: keys typed as a user types
# them, the wrong layout active, into a Qt field, a GTK entry and bash in xterm. Each word is
# repaired as it ends and the keyboard locked to its layout; short words come back once a longer
# one settles them; correct lines stay byte for byte; a click, a cursor key, a key held down or
# the focus moving to another window makes it forget the line, Left and Right back to the word's
# end do not; Ctrl+C inside a word keeps it, a chord that moves the cursor leaves the rest alone;
# the last word is repaired before Return reaches the program; BackSpace after a repair erases the
# ending key and the repair stays; Shift+Pause right after puts the word back, and once typed on
# the word is left alone from then on; with no repair to undo Shift+Pause repairs the line as
# nimbra-fix does, and pressed again (however soon) or nimbra-fix's shortcut undoes that; an
# answer typed at a prompt that does not echo it (read -s) is left alone.
# NIMBRA's own window is left as typed. With Shift+Pause held by another program, nimbra-auto says
# so in one line and repairs as before.
# Usage: auto.sh NIMBRA_AUTO KEY_TYPER FIX_FIELD XKB_GROUP NIMBRA KEY_GRABBER NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool or setxkbmap is missing; the GTK and xterm parts are
# skipped alone without their tools.
set -uo pipefail

auto_bin=$1
typer_bin=$2
field_bin=$3
xkb_group_bin=$4
nimbra_bin=$5
grabber_bin=$6
fix_bin=$7
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb xdotool setxkbmap
begin_test "auto e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${auto_pid:-}" ] && kill "$auto_pid" 2>/dev/null
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
    [ -n "${other_pid:-}" ] && kill "$other_pid" 2>/dev/null
    [ -n "${nimbra_pid:-}" ] && kill "$nimbra_pid" 2>/dev/null
    [ -n "${grabber_pid:-}" ] && kill "$grabber_pid" 2>/dev/null
}

# shellcheck disable=SC2317 # called from lib.sh
explain_failure() {
    echo "nimbra-auto said:"
    cat "$work/auto.log"
}

start_x 81 199
unset WAYLAND_DISPLAY
export XDG_DATA_HOME=$work/data LC_ALL=C.UTF-8
setxkbmap -layout us,ua || fail_now "setxkbmap cannot set the layouts us,ua"

# A user's pace, fast: 25 ms from key to key.
delay=25

start_field() { # command...: a fresh field, focused; its text goes to $work/field
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    rm -f "$work/field"
    "$@" 2>"$work/field.log" >/dev/null &
    field_pid=$!
    await_window "$field_pid" 600 "$1" "$work/field.log"
    xdotool windowfocus --sync "$window"
}

# shellcheck disable=SC2317 # called through wait_until
field_is() { # text
    [ "$(cat "$work/field" 2>/dev/null)" == "$1" ]
}

# Locks the keyboard to GROUP, types the keys that give KEYS on the US layout, and checks that
# the field then shows TEXT and the keyboard is locked to END_GROUP. A case whose text must stay
# as typed ends with a word that is repaired: once that is on screen, every key before it has
# been judged.
type_case() { # name group keys text end-group
    "$xkb_group_bin" "$2" >/dev/null
    "$typer_bin" "$delay" "$3" >/dev/null
    wait_until 50 field_is "$before$4"
    check "$1" "$before$4" "$(cat "$work/field" 2>/dev/null)"
    check "$1: layout group" "$5" "$("$xkb_group_bin")"
}

# Presses KEY (an xdotool key name) and lets it go a moment later, as a hand does: the repair
# typed meanwhile must not need that key while it is down.
hold_key() { # key
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
}

# A new line of the field: Return ends the line for nimbra-auto too.
next_line() {
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" 0 $'\n' >/dev/null
    before=$(cat "$work/field")$'\n'
}

start_field "$field_bin" "$work/field"
"$auto_bin" --verbose 2>"$work/auto.log" &
auto_pid=$!
wait_until 100 grep -q "layouts us,ua" "$work/auto.log" || fail_now "nimbra-auto did not start"

before=""
type_case "Qt: a garbled line" 0 'Ghbdsn? cdsn! ' 'Привіт, світ! ' 1
next_line
type_case "Qt: a short word taken back with the next" 0 'zr cghfdb ' 'як справи ' 1
next_line
type_case "Qt: a correct English line stays" 0 'Hello, I am a cat. ghbdsn ' \
    'Hello, I am a cat. привіт ' 1
next_line
type_case "Qt: a correct Ukrainian line stays" 1 'Ghbdsn? zr cghfdb& hello ' \
    'Привіт, як справи? hello ' 0
next_line
# To put a comma after a repaired word: BackSpace, then the comma.
type_case "Qt: a repair" 0 'ghbdsn ' 'привіт ' 1
type_case "Qt: BackSpace after a repair erases the ending key and the repair stays" 1 \
    $'\b? cdsn ' 'привіт, світ ' 1
check "Qt: nothing learned from BackSpace" "" "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
next_line
type_case "Qt: another repair" 0 'djlf ' 'вода ' 1
hold_key BackSpace
wait_until 50 field_is "${before}вода"
check "Qt: BackSpace held down a moment erases the ending key" "${before}вода" "$(cat "$work/field")"
next_line
undo_case() { # name: Shift+Pause right after the repair, then a word typed on after the undo
    type_case "$1: a repair" 0 'ntcn ' 'тест ' 1
    xdotool key shift+Pause
    wait_until 50 field_is "${before}ntcn "
    check "$1: Shift+Pause right after puts it back" "${before}ntcn " "$(cat "$work/field")"
    check "$1: nothing learned before typing on" "" \
        "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
    type_case "$1: typed on after the undo" 0 'ok ' 'ntcn ok ' 0
    check "$1: the word kept is learned" "ntcn" "$(cat "$XDG_DATA_HOME/nimbra/exceptions" 2>/dev/null)"
}
undo_case Qt
next_line
type_case "Qt: a learned word stays" 0 'ntcn ghbdsn ' 'ntcn привіт ' 1
check "--learned lists the learned word" "ntcn" "$("$auto_bin" --learned)"
"$auto_bin" --forget ntcn 2>/dev/null
check "--forget takes it out" "" "$("$auto_bin" --learned)"
type_case "Qt: a forgotten word is repaired again by the running daemon" 0 'ntcn ' 'ntcn привіт тест ' 1
next_line
type_case "Qt: the last word is repaired before Return" 0 $'ntcnedfkb\n' $'тестували' 1
before=$(cat "$work/field")$'\n'
"$xkb_group_bin" 0 >/dev/null
"$typer_bin" "$delay" 'ntcnedfkb' >/dev/null
hold_key space
"$typer_bin" "$delay" 'jr' >/dev/null
wait_until 50 field_is "${before}тестували ок"
check "Qt: the ending key held down a moment" "${before}тестували ок" "$(cat "$work/field")"
"$xkb_group_bin" 0 >/dev/null
"$typer_bin" "$delay" ' ghbdsn' >/dev/null
hold_key Return
"$typer_bin" "$delay" 'jr' >/dev/null
wait_until 50 field_is "${before}тестували ок привіт"$'\n'"ок"
check "Qt: Return held down a moment" "${before}тестували ок привіт"$'\n'"ок" "$(cat "$work/field")"
next_line
"$xkb_group_bin" 0 >/dev/null
"$typer_bin" "$delay" 'ghbdsn' >/dev/null
xdotool mousemove 900 700 click 1
type_case "Qt: a click forgets the line" 0 ' cdsn ' 'ghbdsn світ ' 1
next_line
"$typer_bin" "$delay" 'ghbdsn' >/dev/null
xdotool key Left Left Right Right
type_case "Qt: Left and Right back to the word's end keep it" 0 ' cdsn ' 'привіт світ ' 1
next_line
"$typer_bin" "$delay" 'ghbdn' >/dev/null
xdotool key Left
"$typer_bin" "$delay" 's' >/dev/null
xdotool key End
type_case "Qt: a word with a letter typed inside it stays" 0 ' cdsn ' 'ghbdsn світ ' 1
next_line
"$typer_bin" "$delay" 'ghb' >/dev/null
xdotool key ctrl+c
type_case "Qt: Ctrl+C inside a word keeps it" 0 'dsn ' 'привіт ' 1
next_line
"$xkb_group_bin" 1 >/dev/null
"$typer_bin" "$delay" 'wea' >/dev/null
xdotool key ctrl+c
type_case "Qt: Ctrl+C inside a word typed on ua keeps it" 1 'ther ' 'weather ' 0
next_line
# Half of a word on each layout: `ghb`, the other group, `dsn`.
"$xkb_group_bin" 0 >/dev/null
"$typer_bin" "$delay" 'ghb' >/dev/null
type_case "Qt: a word typed half on each layout is repaired whole" 1 'dsn ' 'привіт ' 1
next_line
"$typer_bin" "$delay" 'ghb' >/dev/null
xdotool key ctrl+Left ctrl+Right
type_case "Qt: a chord that moves the cursor leaves the rest of the word alone" 0 'dsn cdsn ' \
    'ghbdsn світ ' 1
next_line
# Typed in capitals with Caps Lock on: repaired in capitals, and Caps Lock stays on.
xdotool key Caps_Lock
type_case "Qt: a word in capitals, Caps Lock on" 0 'ghbdsn ' 'ПРИВІТ ' 1
caps_lock() { xset q | sed -n 's/.*Caps Lock: *\([a-z]*\).*/\1/p'; }
check "Qt: Caps Lock stays on" "on" "$(caps_lock)"
# Shift for a capital while Caps Lock is on by mistake: gHBDSN. The case is turned with the
# layout, and Caps Lock switched off.
type_case "Qt: Caps Lock on by mistake" 0 'Ghbdsn ' 'ПРИВІТ Привіт ' 1
check "Qt: Caps Lock is off after a repair that turned the case" "off" "$(caps_lock)"
[ "$(caps_lock)" == off ] || xdotool key Caps_Lock
next_line
# No repair of its own to undo: the line just typed is repaired as nimbra-fix does it.
"$typer_bin" "$delay" 'ntcn' >/dev/null
wait_until 50 field_is "${before}ntcn" || fail_now "the field did not get the keys"
xdotool key shift+Pause
wait_until 100 field_is "${before}тест"
check "Qt: Shift+Pause repairs the line just typed" "${before}тест" "$(cat "$work/field")"
xdotool key shift+Pause
wait_until 100 field_is "${before}ntcn"
check "Qt: Shift+Pause pressed again undoes that" "${before}ntcn" "$(cat "$work/field")"
"$auto_bin" --status >/dev/null
next_line
# Pressed twice at once: the daemon makes the first press's repair before it reads the second,
# which finds it and undoes it.
# shellcheck disable=SC2317 # called through wait_until
presses_done() { [ "$(grep -c 'the repair key repairs' "$work/auto.log")" -ge "$1" ]; }
presses=$(grep -c 'the repair key repairs' "$work/auto.log")
"$typer_bin" "$delay" 'ntcn' >/dev/null
wait_until 50 field_is "${before}ntcn" || fail_now "the field did not get the keys"
xdotool key shift+Pause shift+Pause
wait_until 100 presses_done $((presses + 2))
check "Qt: Shift+Pause twice at once: both presses acted" "$((presses + 2))" \
    "$(grep -c 'the repair key repairs' "$work/auto.log")"
wait_until 100 field_is "${before}ntcn"
check "Qt: Shift+Pause twice at once: the second undoes the first" "${before}ntcn" \
    "$(cat "$work/field")"
xdotool key shift+Pause
wait_until 100 field_is "${before}тест"
check "Qt: Shift+Pause a third time repairs again" "${before}тест" "$(cat "$work/field")"
# The daemon answers once the press is done: the keyboard is on its layout by then, and the
# next line's group is not overridden.
"$auto_bin" --status >/dev/null
# nimbra-fix's shortcut and the repair key share the undo: either puts back the other's repair.
"$fix_bin" 2>"$work/fix.log"
check "Qt: nimbra-fix's shortcut puts back the repair key's repair" "${before}ntcn" \
    "$(cat "$work/field")"
xdotool key shift+Pause
wait_until 100 field_is "${before}тест"
check "Qt: the repair key puts back nimbra-fix's undo" "${before}тест" "$(cat "$work/field")"
"$auto_bin" --status >/dev/null
next_line
"$typer_bin" "$delay" 'ghbdsn' >/dev/null
wait_until 50 field_is "${before}ghbdsn" || fail_now "the field did not get the keys"
first_field=$window first_text=$(cat "$work/field")
"$field_bin" "$work/other" 2>"$work/other.log" >/dev/null &
other_pid=$!
await_window "$other_pid" 600 "the second field" "$work/other.log"
xdotool windowfocus --sync "$window"
"$typer_bin" "$delay" ' cdsn ' >/dev/null
wait_until 50 grep -q 'світ' "$work/other"
check "Qt: another window's focus forgets the line" " світ " "$(cat "$work/other" 2>/dev/null)"
check "Qt: the first window keeps its text" "$first_text" "$(cat "$work/field")"
kill "$other_pid" 2>/dev/null
# Gone before NIMBRA starts: the server may give the field's ids out again, NIMBRA's window
# among them, and it must not be taken for the field.
wait "$other_pid" 2>/dev/null
other_pid=
# NIMBRA's own window: VARNOLITE's source field holds the text about to be converted. Once a word
# typed after it in the field is repaired, every key typed into NIMBRA has been judged.
if command -v xclip >/dev/null; then
    "$nimbra_bin" >/dev/null 2>"$work/nimbra.log" &
    nimbra_pid=$!
    await_window "$nimbra_pid" 300 nimbra "$work/nimbra.log"
    nimbra_window=$window
    xdotool windowfocus --sync "$nimbra_window"
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" "$delay" 'ghbdsn cdsn ' >/dev/null
    xdotool windowfocus --sync "$first_field"
    before=$(cat "$work/field")
    type_case "Qt: after typing into NIMBRA" 0 ' ghbdsn ' ' привіт ' 1
    xdotool windowfocus --sync "$nimbra_window"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    wait_until 50 xclip -selection clipboard -o >/dev/null 2>&1
    check "NIMBRA's own window is left as typed" "ghbdsn cdsn " \
        "$(xclip -selection clipboard -o 2>/dev/null)"
    kill "$nimbra_pid" 2>/dev/null
    nimbra_pid=
    next_line
else
    echo "SKIP  NIMBRA's window: xclip is not installed"
fi
xdotool windowfocus --sync "$first_field"
# The server repeats a key held down, and the repeats come as no raw events: nimbra-auto forgets
# the line once a key held that long is let go. (In a new field: the repeats go on past the line.)
start_field "$field_bin" "$work/field"
before=""
"$xkb_group_bin" 0 >/dev/null
"$typer_bin" "$delay" 'ghbdsnb' >/dev/null
wait_until 50 field_is 'ghbdsnb' || fail_now "the field did not get the keys"
xdotool keydown BackSpace
wait_until 50 field_is ''
xdotool keyup BackSpace
type_case "Qt: a key held down forgets the line" 0 'cdsn ' 'світ ' 1

python=/usr/bin/python3
if "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    export NO_AT_BRIDGE=1 GTK_A11Y=none
    : >"$work/empty"
    start_field "$python" "$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py" entry "$work/field" \
        "$work/empty"
    wait_until 100 test -e "$work/field" || fail_now "the GTK field did not start"
    before=""
    type_case "GTK: garbled words" 0 'zr cghfdb? ntcnb ' 'як справи, тести ' 1
    type_case "GTK: BackSpace after a repair erases the ending key" 1 $'\b! ' \
        'як справи, тести! ' 1
    rm -f "$XDG_DATA_HOME/nimbra/exceptions"
    before=$(cat "$work/field")
    undo_case GTK
else
    echo "SKIP  GTK: python3-gi with gir1.2-gtk-3.0 is not installed"
fi

if command -v xterm >/dev/null && command -v bash >/dev/null; then
    # bash without start-up files; after each command it writes the command line to $work/line.
    cat >"$work/bashrc" <<RC
PS1='$ '
PROMPT_COMMAND='fc -ln -1 | sed "s/^[[:space:]]*//" >"$work/line.new" && mv "$work/line.new" "$work/line"'
tty >"$work/tty"
secret() { read -rs pw; printf %s "\$pw" >"$work/secret"; }
RC
    # xterm reads the first key after its start in the group it started with: it starts in the
    # US group, as the cases do.
    "$xkb_group_bin" 0 >/dev/null
    start_field xterm -u8 -geometry 80x10 -e bash --noprofile --rcfile "$work/bashrc" -i
    wait_until 100 test -f "$work/line" || fail_now "bash in xterm showed no prompt"
    command_line() { # keys: typed from the US group, then Return; prints the line bash read
        rm -f "$work/line"
        "$xkb_group_bin" 0 >/dev/null
        "$typer_bin" "$delay" "$1" >/dev/null
        "$typer_bin" 0 $'\n' >/dev/null
        wait_until 50 test -f "$work/line"
        cat "$work/line" 2>/dev/null
    }
    check "xterm: garbled words" ": привіт світ" "$(command_line ': ghbdsn cdsn')"
    check "xterm: the last word is repaired before Return runs the line" ": привіт" \
        "$(command_line ': ghbdsn')"
    check "xterm: BackSpace after a repair erases the ending key" ": слово, світ" \
        "$(command_line $': ckjdj \b? cdsn')"
    rm -f "$work/line"
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" "$delay" ': ghbdsn' >/dev/null
    hold_key Return
    wait_until 50 test -f "$work/line"
    check "xterm: Return held down a moment runs the repaired line" ": привіт" \
        "$(cat "$work/line" 2>/dev/null)"

    # A prompt that does not echo its answer (read -s, as sudo and ssh ask): nothing is read.
    # shellcheck disable=SC2317 # called through wait_until
    echo_off() { stty -F "$(cat "$work/tty")" -a | grep -q -- '-echo '; }
    rm -f "$work/secret"
    "$typer_bin" "$delay" 'secret' >/dev/null
    "$typer_bin" 0 $'\n' >/dev/null
    wait_until 50 echo_off || fail "xterm: read -s turned no echo off"
    "$typer_bin" "$delay" 'ghbdsn' >/dev/null
    "$typer_bin" 0 $'\n' >/dev/null
    wait_until 50 test -f "$work/secret"
    check "xterm: a hidden answer is left as typed" "ghbdsn" "$(cat "$work/secret" 2>/dev/null)"
    wait_until 50 test -f "$work/line"
    check "xterm: the prompt after it is repaired again" ": привіт" "$(command_line ': ghbdsn')"
else
    echo "SKIP  xterm: xterm is not installed"
fi

kill -0 "$auto_pid" 2>/dev/null || fail "nimbra-auto kept running"
check "nimbra-auto said only what --verbose asks for" "" \
    "$(grep -v -E '^nimbra-auto: (layouts|repaired|undone|learned|a key read late|the focus moved|the repair key repairs)' "$work/auto.log")"
[ "$failed" -eq 0 ] || explain_failure

# Another program holds Shift+Pause: the daemon starts all the same, says so once, and repairs.
kill "$auto_pid" 2>/dev/null
wait "$auto_pid" 2>/dev/null
"$grabber_bin" 0xff13 >"$work/grabber.out" 2>&1 &
grabber_pid=$!
wait_until 50 grep -q grabbed "$work/grabber.out" || fail_now "key_grabber took no key"
start_field "$field_bin" "$work/field"
"$auto_bin" --verbose 2>"$work/auto2.log" &
auto_pid=$!
wait_until 100 grep -q "layouts us,ua" "$work/auto2.log" || fail_now "nimbra-auto did not start again"
before=""
type_case "a repair with the repair key held by another program" 0 'ghbdsn ' 'привіт ' 1
check "one line says the repair key is another program's" 1 \
    "$(grep -c 'another program holds Shift+Pause' "$work/auto2.log")"
check "and nothing else is said" "" \
    "$(grep -v -E '^nimbra-auto: (layouts|repaired|another program holds Shift\+Pause)' "$work/auto2.log")"
finish
