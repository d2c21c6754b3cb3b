#!/usr/bin/env bash
# The key pairs the repair reads from XKB, against characters typed through a real keymap: for
# us,ua, us,ru, us,ua(legacy) and us,by, every key of the main block is typed (plain, then with
# Shift) into a text field with xdotool, once on us alone and once on the other layout alone;
# the text typed on us, retyped through the pair read from the X server's keymap (set with
# setxkbmap to both layouts) and through the pair compiled from the layouts' names, must be the
# text typed on the other layout, and back.
# Usage: layouts.sh LAYOUT_PROBE FIX_FIELD
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap or python3 is missing.
set -uo pipefail

probe=$1
field_bin=$2
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb xdotool setxkbmap python3
begin_test "layouts e2e"
export LC_ALL=C.UTF-8

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${field_pid:-}" ] && kill "$field_pid" 2>/dev/null
}

start_x 81 199

# The keys of the main block by their evdev keycodes: the digits row with - and =, the three
# rows of letters with their signs, ` and \ (Escape, Backspace, Tab, Return and the modifiers
# are left out).
keys=$(seq 10 21; seq 24 35; seq 38 49; echo 51; seq 52 61)
key_count=$(echo "$keys" | wc -l)

# Types every key, plain then with Shift, on the one layout given into a fresh field; the text
# lands in $work/typed.NAME.
type_keys() { # layout variant name
    setxkbmap -layout "$1" -variant "$2" || fail_now "setxkbmap could not set $1($2)"
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
    fi
    : >"$work/empty"
    rm -f "$work/field"
    "$field_bin" "$work/field" "$work/empty" >/dev/null 2>"$work/field.log" &
    field_pid=$!
    await_window "$field_pid" 600 "the test field" "$work/field.log"
    xdotool windowfocus --sync "$window"
    # shellcheck disable=SC2086 # one argument a key
    xdotool key --delay 10 $keys $(for key in $keys; do echo "shift+$key"; done)
    for _ in $(seq 250); do
        [ -f "$work/field" ] && [ "$(wc -m <"$work/field")" -ge $((2 * key_count)) ] && break
        sleep 0.02
    done
    cp "$work/field" "$work/typed.$3" 2>/dev/null || : >"$work/typed.$3"
    check "$3: every key typed a character" $((2 * key_count)) "$(wc -m <"$work/typed.$3")"
}

type_keys us "" us
for other in ua ru "ua(legacy)" by; do
    layout=${other%%(*}
    variant=
    [[ $other == *"("* ]] && variant=${other#*(} && variant=${variant%)}
    type_keys "$layout" "$variant" "$other"

    setxkbmap -layout "us,$layout" -variant ",$variant" || fail_now "setxkbmap us,$other"
    for source in x "us,$other"; do
        "$probe" "$source" 0 1 <"$work/typed.us" >"$work/retyped" 2>"$work/probe.log"
        check "us,$other from $source: the keymap's layouts" "us,$other" "$(head -n 1 "$work/retyped")"
        check "us,$other from $source: us typed, $other meant" "$(cat "$work/typed.$other")" \
            "$(tail -n +2 "$work/retyped")"
        "$probe" "$source" 1 0 <"$work/typed.$other" | tail -n +2 >"$work/back"
        # Where a character is on two keys of the layout (on by, "'" both plain and shifted),
        # the first it was typed with tells.
        check "us,$other from $source: $other typed, us meant" "ok" "$(python3 - "$work/typed.us" \
            "$work/typed.$other" "$work/back" <<'PY'
import sys
us, other, back = (open(path, encoding="utf-8").read() for path in sys.argv[1:])
first = {}
for meant, typed in zip(us, other):
    first.setdefault(typed, meant)
expected = "".join(first[typed] for typed in other)
print("ok" if back == expected else f"expected «{expected}», got «{back}»")
PY
)"
    done
done
finish
