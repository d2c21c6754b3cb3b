#!/usr/bin/env bash
# nimbra-fix on Wayland: a weston compositor (its X11 backend in a private Xvfb, which gives it a
# seat with a keyboard, and so a clipboard) with wl-clipboard. Weston lets no program type, so
# wtype is refused and nimbra-fix must leave the result in the clipboard and say so in one line;
# the paste itself is then played by a stand-in for wtype that reads the clipboard.
# Usage: fix_wayland.sh NIMBRA_FIX
# Exit status 77 (skipped) when Xvfb, xdotool, weston, wl-clipboard or wtype is missing or weston does not
# start.
set -uo pipefail

fix_bin=$1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb xdotool weston wl-copy wl-paste wtype
begin_test "fix wayland e2e"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${weston_pid:-}" ] && kill "$weston_pid" 2>/dev/null
}

# --- Xvfb, and weston in it
start_x 81 199
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-nimbra-fix-$$
DISPLAY=$display weston --backend=x11-backend.so --socket="$socket" --idle-time=0 \
    --width=800 --height=600 >"$work/weston.log" 2>&1 &
weston_pid=$!
export WAYLAND_DISPLAY=$socket
unset DISPLAY
wait_until 100 test -S "$XDG_RUNTIME_DIR/$socket"
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "SKIP: weston did not start: $(tail -n 3 "$work/weston.log")"
    exit 77
fi
# The clipboard works once weston's seat is up.
# shellcheck disable=SC2317 # called through wait_until
clipboard_clears() {
    wl-copy --clear 2>/dev/null
}
wait_until 50 clipboard_clears

# --- --clipboard with an empty clipboard: one line, exit status 1, nothing changes
"$fix_bin" --clipboard 2>"$work/errors"
check "empty: exit status 1" "1" "$?"
check "empty: one line" "nimbra-fix: the clipboard holds no text" "$(cat "$work/errors")"
wl-paste --list-types >/dev/null 2>&1
check "empty: clipboard still empty" "1" "$?"

if wtype -k Shift_L 2>/dev/null; then
    echo "SKIP: this compositor lets programs type; the paste itself is not tested here"
else
    # --- the keys cannot be sent: the result stays in the clipboard, and one line says so
    # nothing selected: weston does not tell whether the window is a terminal, so no key is sent
    # to select the line; the line names the way that works, and the clipboard's text is never
    # taken instead
    printf 'Ghbdsn? cdsn!' | wl-copy
    "$fix_bin" 2>"$work/errors"
    check "nothing selected, refused: exit status 1" "1" "$?"
    check "nothing selected, refused: names the IBus engine" "yes" \
        "$(grep -q "select the text and press again, or type through NIMBRA's IBus engine" "$work/errors" && echo yes)"
    check "nothing selected, refused: clipboard unchanged" "Ghbdsn? cdsn!" "$(wl-paste --no-newline)"

    "$fix_bin" --clipboard 2>"$work/errors"
    check "refused: exit status 3" "3" "$?"
    check "refused: one line" "1" "$(wc -l <"$work/errors")"
    check "refused: says where the result is" "yes" \
        "$(grep -q 'the result is in the clipboard, paste it with Ctrl+V$' "$work/errors" && echo yes)"
    wl-paste --no-newline >"$work/clipboard"
    printf 'Привіт, світ!' >"$work/expected"
    check_file "refused: result in the clipboard" "$work/expected" "$work/clipboard"

    # several lines, emoji, quotes, a backslash, a leading "-" and trailing newlines
    printf -- '-Руддщ "цщкдв" \\ 😀\nрщц фку нщг?\n\n' | wl-copy
    "$fix_bin" --clipboard 2>"$work/errors"
    check "refused, several lines: exit status 3" "3" "$?"
    wl-paste --no-newline >"$work/clipboard"
    printf -- '-Hello @world@ \\ 😀\nhow are you&\n\n' >"$work/expected"
    check_file "refused, several lines: result in the clipboard" "$work/expected" "$work/clipboard"
fi

# --- a stand-in for wtype that reads the clipboard as the focused window would on Shift+Insert:
# it gets the result, and afterwards the clipboard has its text back
mkdir "$work/bin"
cat >"$work/bin/wtype" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >"$NIMBRA_FIX_TEST_DIR/wtype.args"
exec wl-paste --no-newline >"$NIMBRA_FIX_TEST_DIR/pasted"
STUB
chmod +x "$work/bin/wtype"
printf 'Ghbdsn? cdsn!\n' >"$work/kept"
wl-copy <"$work/kept"
NIMBRA_FIX_TEST_DIR=$work PATH=$work/bin:$PATH "$fix_bin" --clipboard 2>"$work/errors"
check "pasted: exit status 0" "0" "$?"
check "pasted: nothing said" "" "$(cat "$work/errors")"
check "pasted: the keys" "-s 40 -M shift -k Insert -m shift" "$(tr '\n' ' ' <"$work/wtype.args" | sed 's/ $//')"
printf 'Привіт, світ!\n' >"$work/expected"
check_file "pasted: the window got the result" "$work/expected" "$work/pasted"
wl-paste --no-newline >"$work/clipboard"
check_file "pasted: clipboard text back" "$work/kept" "$work/clipboard"

# --- wtype missing: nothing changes, one line names the package, exit status 1
mkdir "$work/nowtype"
for tool in wl-copy wl-paste; do
    ln -s "$(command -v "$tool")" "$work/nowtype/$tool"
done
printf 'mine' | wl-copy
PATH=$work/nowtype "$fix_bin" 2>"$work/errors"
check "no wtype: exit status 1" "1" "$?"
check "no wtype: one line" "nimbra-fix: wtype is not installed (Debian package wtype)" "$(cat "$work/errors")"
check "no wtype: clipboard unchanged" "mine" "$(wl-paste --no-newline)"

finish
