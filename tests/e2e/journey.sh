#!/usr/bin/env bash
# Walks one full user journey through the real nimbra binary in a real X server: typing with the
# keyboard, clicking with the mouse and reading results back through the clipboard. Then the same
# road again with key presses only, and the one-line message for displays that cannot be opened.
# Usage: journey.sh NIMBRA_BINARY SCREENSHOT_DIR CLOSE_WINDOW_BINARY
set -uo pipefail

nimbra_bin=$1
shots=$2
close_window=$3
mkdir -p "$shots"
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_test "e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${kb_pid:-}" ] && kill "$kb_pid" 2>/dev/null
    [ -n "${owner:-}" ] && kill -CONT "$owner" 2>/dev/null && kill "$owner" 2>/dev/null
}

explain_failure() {
    if [ -s "$work/stderr" ]; then
        echo "--- nimbra's standard error:"
        tail -n 40 "$work/stderr"
    fi
}

# --- a private X server on a free display
start_x 90 190
# A Ukrainian group beside the US one, so that xdotool finds the Cyrillic letters on the keyboard.
# Without it, xdotool rebinds a spare key for each such letter, and a program slow to read its
# events (a loaded machine, a sanitizer build) reads some of them after the key was rebound again,
# losing letters.
setxkbmap -layout us,ua || fail_now "setxkbmap could not add the Ukrainian layout"

# --- the program, started from an unrelated directory
(cd "$work" && exec "$nimbra_bin") >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
for _ in $(seq 200); do
    [ -s "$work/stdout" ] && break
    sleep 0.05
done
kill -0 "$app_pid" 2>/dev/null || fail_now "nimbra exited at start"
check "prints the window width first" "800" "$(head -n 1 "$work/stdout")"
await_window "$app_pid" 300 nimbra
eval "$(xdotool getwindowgeometry --shell "$window")"
check "window size" "800x600" "${WIDTH}x${HEIGHT}"

# Pointer positions are given in window pixels (top-left origin).
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.25
}
type_text() {
    xdotool type --delay 25 -- "$1"
    sleep 0.2
}
# Waits up to 5 s until the selection offers the text.
wait_for_selection() { # selection text
    for _ in $(seq 50); do
        [ "$(xclip -selection "$1" -o 2>/dev/null)" == "$2" ] && return 0
        sleep 0.1
    done
    fail_now "the $1 selection never held «$2»"
}
# Copies the whole text of the field at (x, y) through the clipboard. An empty field copies
# nothing, which the sentinel shows; a busy window may take a while to copy, so the clipboard
# is read until it changes, for up to 2 s.
read_field() {
    local sentinel="<nothing copied>" text
    printf "%s" "$sentinel" | xclip -selection clipboard -i >/dev/null 2>&1
    wait_for_selection clipboard "$sentinel"
    click "$1" "$2"
    xdotool key ctrl+a ctrl+c
    for _ in $(seq 20); do
        sleep 0.1
        text=$(xclip -selection clipboard -o 2>/dev/null)
        [ "$text" != "$sentinel" ] && break
    done
    printf "%s" "$text"
}
screenshot() {
    import -window "$window" "$shots/$1.png"
}

# Places on the screens, in window pixels.
source_field=(550 190)
result_field=(550 440)
convert_button=(704 315)
swap_hotspot=(56 537)
go_to_hotspot=(68 108)
settings_wheel=(36 567)
eng_option=(716 93)
custom_option=(696 153)
save_button=(656 567)
rule_a_from=(208 211)
rule_a_to=(592 211)
rule_b_from=(208 265)
rule_b_to=(592 265)

# --- pastes from a clipboard with no text: nothing goes in and the window stays
paste_keys() { # key...
    xdotool key --delay 40 "$@"
    sleep 0.5
}
middle_click() {
    xdotool mousemove --window "$window" "$1" "$2" click 2
    sleep 0.5
}
# Stops the test when nimbra is gone after a paste.
alive_after() { # what
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        fail_now "nimbra died (exit status $?) on $1"
    fi
    pass "alive after $1"
}
# Puts the text on a selection with an owner whose pid lands in $owner.
own_selection() { # selection text
    printf "%s" "$2" >"$work/owner.txt"
    xclip -quiet -selection "$1" -i "$work/owner.txt" >/dev/null 2>&1 &
    owner=$!
    wait_for_selection "$1" "$2"
}
# Takes a selection with a program that then exits, so that nobody owns it.
own_and_exit() { # selection
    own_selection "$1" "gone"
    sleep 0.5
    kill "$owner"
    wait "$owner" 2>/dev/null
}

xclip -selection clipboard -o >/dev/null 2>&1
check "nobody owns the clipboard at start" "1" "$?"
click "${source_field[@]}"
type_text "kept"
paste_keys ctrl+v
alive_after "ctrl+v with no clipboard owner"
paste_keys shift+Insert
alive_after "shift+insert with no clipboard owner"
middle_click "${source_field[@]}"
alive_after "a middle click with no selection owner"
check "no owner: field unchanged" "kept" "$(read_field "${source_field[@]}")"
printf "pasted" | xclip -selection clipboard -i
wait_for_selection clipboard "pasted"
click "${source_field[@]}"
paste_keys ctrl+v
check "text is pasted" "keptpasted" "$(read_field "${source_field[@]}")"

# Reading the field left all of it selected; a click ends that selection, which would otherwise
# make the window the owner of the primary selection again.
click "${source_field[@]}"
own_and_exit clipboard
own_and_exit primary
paste_keys ctrl+v
alive_after "ctrl+v after the clipboard owner exited"
middle_click "${source_field[@]}"
alive_after "a middle click after the selection owner exited"
check "owner exited: field unchanged" "keptpasted" "$(read_field "${source_field[@]}")"

own_selection clipboard "late"
kill -STOP "$owner"
click "${source_field[@]}"
paste_keys ctrl+v
sleep 8 # the window waits 5 s for an answer
kill -CONT "$owner"
kill "$owner"
wait "$owner" 2>/dev/null
alive_after "ctrl+v with a clipboard owner that does not answer"
check "silent owner: field unchanged" "keptpasted" "$(read_field "${source_field[@]}")"

xclip -selection clipboard -t image/png -i "$(dirname "${BASH_SOURCE[0]}")/../../img/arrow.png"
for _ in $(seq 50); do
    xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/png && break
    sleep 0.1
done
click "${source_field[@]}"
paste_keys ctrl+v
alive_after "ctrl+v of an image"
check "image: field unchanged" "keptpasted" "$(read_field "${source_field[@]}")"

click "${source_field[@]}"
paste_keys ctrl+a BackSpace

# --- VARNOLITE: repair English-layout typing, then swap and repair the other way
click "${source_field[@]}"
type_text "Ghbdsn? cdsn!"
click "${convert_button[@]}"
check "english layout to ukrainian" "Привіт, світ!" "$(read_field "${result_field[@]}")"
check "source kept" "Ghbdsn? cdsn!" "$(read_field "${source_field[@]}")"

click "${swap_hotspot[@]}"
check "swap empties the source" "<nothing copied>" "$(read_field "${source_field[@]}")"
check "swap empties the result" "<nothing copied>" "$(read_field "${result_field[@]}")"
click "${source_field[@]}"
type_text "Руддщ цщкдв"
click "${convert_button[@]}"
check "ukrainian layout to english" "Hello world" "$(read_field "${result_field[@]}")"
screenshot varnolite

# --- SORVANDINE with the start-up settings
click "${go_to_hotspot[@]}"
click "${source_field[@]}"
type_text "дякую)))"
click "${convert_button[@]}"
check "explained in ukrainian" "дякую[хочу тебе]" "$(read_field "${result_field[@]}")"
screenshot sorvandine

# --- settings: English, custom rules
click "${settings_wheel[@]}"
click "${eng_option[@]}"
click "${custom_option[@]}"
click "${rule_a_from[@]}"
own_and_exit clipboard
paste_keys ctrl+v
alive_after "ctrl+v in a rule field with no clipboard owner"
type_text ")"
click "${rule_a_to[@]}"
type_text ":-)"
click "${rule_b_from[@]}"
type_text "дякую"
click "${rule_b_to[@]}"
type_text "thanks"
screenshot settings
click "${save_button[@]}"

click "${convert_button[@]}"
check "explained by the custom rules" "thanks:-):-):-)" "$(read_field "${result_field[@]}")"
check "explainer source kept" "дякую)))" "$(read_field "${source_field[@]}")"
screenshot sorvandine_custom

# --- back to VARNOLITE: its texts are untouched
click "${go_to_hotspot[@]}"
check "layout converter source kept" "Руддщ цщкдв" "$(read_field "${source_field[@]}")"
check "layout converter result kept" "Hello world" "$(read_field "${result_field[@]}")"

kill -0 "$app_pid" 2>/dev/null
check "still running" "0" "$?"
check "nothing but the width on standard output" "800" "$(tr '\n' ' ' <"$work/stdout" | sed 's/ $//')"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""

# --- the same road with the keyboard alone: a fresh window, key presses only
(cd "$work" && exec "$nimbra_bin") >"$work/kb_stdout" 2>"$work/stderr" &
kb_pid=$!
await_window "$kb_pid" 300 nimbra
# With no window manager running, give the new window the keyboard as a desktop would.
xdotool windowfocus --sync "$window"
sleep 0.3

keys() {
    xdotool key --delay 40 "$@"
    sleep 0.35
}
# Copies the text of the focused field through the clipboard.
copy_focused() {
    printf "%s" "<nothing copied>" | xclip -selection clipboard -i >/dev/null 2>&1
    sleep 0.1
    keys ctrl+a ctrl+c
    sleep 0.3
    xclip -selection clipboard -o 2>/dev/null
}

# Focus starts in the source field. Order: source, CONVERT, result, direction corner, GO TO.
type_text "Ghbdsn? cdsn!"
keys ctrl+Return
keys Tab Tab
check "keys: ctrl+enter converts" "Привіт, світ!" "$(copy_focused)"

keys Tab Return                   # the direction corner
keys shift+Tab shift+Tab shift+Tab # back to the source field
type_text "Руддщ цщкдв"
keys Tab space                    # CONVERT
keys Tab
check "keys: swap, then convert with space" "Hello world" "$(copy_focused)"
screenshot keys_varnolite

keys Tab Tab Return               # GO TO: focus lands in the explainer's source field
type_text "дякую)))"
keys ctrl+Return
keys Tab Tab
check "keys: explained in ukrainian" "дякую[хочу тебе]" "$(copy_focused)"

keys Tab space                    # the settings wheel: focus lands on the first option
keys Tab Tab space                # ENG
keys Tab Tab Return               # CUSTOM
keys Tab
type_text ")"
keys Tab
type_text ":-)"
keys Tab
type_text "дякую"
keys Tab
type_text "thanks"
screenshot keys_settings
keys Tab Tab Tab Tab Tab Tab Tab  # past the other rule fields to SAVE & QUIT
keys Return                       # focus lands in the explainer's source field again
keys ctrl+Return
keys Tab Tab
check "keys: explained by the custom rules" "thanks:-):-):-)" "$(copy_focused)"
screenshot keys_sorvandine_custom
kill -0 "$kb_pid" 2>/dev/null
check "keys: still running" "0" "$?"
# Closed as a window manager closes it, the program ends with status 0; under the sanitizers
# that includes finding no leak of its own on the way out.
"$close_window" "$window"
for _ in $(seq 200); do
    kill -0 "$kb_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$kb_pid" 2>/dev/null
wait "$kb_pid"
check "keys: closing the window ends the program with status 0" "0" "$?"
kb_pid=""

# --- displays that cannot be opened: one line naming the display, exit status 1, no abort
stale=$(free_display 250 400)
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE DISPLAY="$stale" \
    "$nimbra_bin" >"$work/stale_out" 2>"$work/stale_err"
check "stale X display: exit status" "1" "$?"
check "stale X display: one line naming it" \
    "nimbra: cannot open the X display \"$stale\"" "$(cat "$work/stale_err")"
check "stale X display: nothing on standard output" "" "$(cat "$work/stale_out")"
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="nowhere-$$" XDG_RUNTIME_DIR="$work" \
    "$nimbra_bin" >"$work/stale_out" 2>"$work/stale_err"
check "missing Wayland display: exit status" "1" "$?"
check "missing Wayland display: one line naming it" \
    "nimbra: cannot open the Wayland display \"nowhere-$$\"" "$(cat "$work/stale_err")"

finish
