#!/usr/bin/env bash
# nimbra-auto where it must read nothing, and how the user holds it back, in a real X server with
# the accessibility bus of a private D-Bus session: what its password check sees of GTK entries
# (password_probe); then the daemon itself, which repairs a garbled word in a plain GTK entry but
# leaves it as typed in an entry with its text hidden, in a window of an excluded class (built in
# and from the user's file), and while paused (--pause, the Pause key); nimbra-fix's shortcut
# puts its last repair back; a second daemon refuses to start.
#
# What must stay as typed is checked once a word typed after it elsewhere has been repaired: the
# daemon handles the keys in order, so by then it has been past the first word.
# Keys are typed as physical keys (key_typer) from the US layout group (xkb_group), as the user's
# keyboard gives them.
# Usage: auto_safety.sh NIMBRA_FIX PASSWORD_PROBE NIMBRA_AUTO KEY_TYPER XKB_GROUP
# Exit status 77 (skipped) when Xvfb, xdotool, setxkbmap, dbus-run-session, at-spi2-core or
# python3's GTK 3 bindings are missing.
set -uo pipefail

fix_bin=$(realpath "$1")
probe_bin=$(realpath "$2")
auto_bin=$(realpath "$3")
typer_bin=$(realpath "$4")
xkb_group_bin=$(realpath "$5")
here=$(dirname "${BASH_SOURCE[0]}")
field_py=$here/fix_gtk_field.py
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=fix_lib.sh
source "$here/fix_lib.sh"
require_tools Xvfb xdotool setxkbmap dbus-run-session
python=/usr/bin/python3
if ! "$python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: python3-gi with gir1.2-gtk-3.0 is not installed"
    exit 77
fi
if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
    echo "SKIP: at-spi2-core is not installed"
    exit 77
fi
# The whole test runs in a private session bus, on which the accessibility bus starts when first
# asked for; both end with it. The buses' chatter goes to a log of their own.
if [ -z "${NIMBRA_AUTO_SAFETY_SESSION:-}" ]; then
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    bus_log=$(mktemp)
    NIMBRA_AUTO_SAFETY_SESSION=1 dbus-run-session -- bash "$0" "$@" 2>"$bus_log"
    status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        echo "--- standard error, the buses' included:"
        grep -v 'Failed to set fd limit' "$bus_log" | tail -n 40
    fi
    rm -f "$bus_log"
    exit "$status"
fi
begin_test "auto safety"
exec 2>&1 # inside the session, everything is the test's own output again

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    local pid
    for pid in ${probe_pid:-} ${holder_pid:-} ${auto_pid:-} ${fields:-}; do
        kill "$pid" 2>/dev/null
    done
}

start_fix_session
setxkbmap -layout us,ua || fail_now "setxkbmap cannot set the layouts us,ua"
unset NO_AT_BRIDGE GTK_A11Y
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME/nimbra"
fields=""

# A GTK entry of the kind (entry or password) in a window of its own, its text kept in
# $work/NAME, its window in $window_NAME; with CLASS, the window's WM_CLASS is set to it before
# it is focused.
start_field() { # name kind [class]
    : >"$work/$1.start"
    "$python" "$field_py" "$2" "$work/$1" "$work/$1.start" 2>"$work/$1.log" &
    fields+=" $!"
    await_window "$!" 600 "the GTK $2 field $1" "$work/$1.log"
    [ -n "${3:-}" ] && xdotool set_window --classname "$3" --class "$3" "$window"
    printf -v "window_$1" %s "$window"
}

focus() { # name
    local window_var=window_$1
    xdotool windowfocus --sync "${!window_var}"
}

holds() { # name text: the field holds exactly the text
    [ "$(cat "$work/$1" 2>/dev/null)" == "$2" ]
}

# Types the keys from the US group into the field, focused first (a repair leaves the keyboard
# locked to the Ukrainian group), and waits up to 5 s until it holds TEXT.
type_into() { # name keys text
    focus "$1"
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" 20 "$2" >/dev/null
    wait_until 50 holds "$1" "$3"
}

# --- what the password check sees

probe_says() { # word: the probe's last line
    [ "$(tail -n 1 "$work/probe.out" 2>/dev/null)" == "$1" ]
}
"$probe_bin" >"$work/probe.out" 2>"$work/probe.log" &
probe_pid=$!
wait_until 100 probe_says listening ||
    fail_now "the password check does not listen on the accessibility bus: $(cat "$work/probe.out" "$work/probe.log")"
start_field secret password
start_field plain entry
focus secret
wait_until 100 probe_says password && pass "check: a GTK entry with its text hidden is a password field" ||
    fail "check: a GTK entry with its text hidden is a password field ($(tail -n 1 "$work/probe.out"))"
focus plain
wait_until 100 probe_says other && pass "check: a plain GTK entry is none" ||
    fail "check: a plain GTK entry is none ($(tail -n 1 "$work/probe.out"))"
focus secret
wait_until 100 probe_says password && pass "check: the password field again, focused anew" ||
    fail "check: the password field again, focused anew"
kill "$probe_pid"
probe_pid=""

# --- the daemon

printf '# the user'"'"'s own\nNimbraPrivate\n' >"$XDG_CONFIG_HOME/nimbra/auto-exclude"
"$auto_bin" >"$work/auto.out" 2>"$work/auto.log" &
auto_pid=$!
auto_status() {
    [ "$("$auto_bin" --status 2>/dev/null)" == "$1" ]
}
wait_until 200 auto_status running || fail_now "nimbra-auto did not answer: $(cat "$work/auto.log")"
pass "daemon: answers --status"

# A garbled word typed into the plain field is repaired: the proof that the daemon reads at all,
# and, afterwards, that it has been past what was typed before.
repaired_after() { # case: a fresh garbled word in the plain field is repaired
    focus plain
    xdotool key --clearmodifiers ctrl+a BackSpace
    wait_until 50 holds plain "" || return 1
    type_into plain "ghbdsn " "привіт " || { fail "$1: a word typed after it was not repaired ($(cat "$work/plain"))"; return 1; }
}
focus plain
repaired_after "daemon: a plain entry" && pass "daemon: repairs a garbled word in a plain entry"

check_left_alone() { # case name
    type_into "$2" "ghbdsn " "ghbdsn " || fail "$1: the keys did not reach the field ($(cat "$work/$2"))"
    repaired_after "$1" || return
    check "$1: left as typed" "ghbdsn " "$(cat "$work/$2")"
}
check_left_alone "password field" secret
start_field manager entry KeePassXC
check_left_alone "built-in excluded class" manager
start_field mine entry NimbraPrivate
check_left_alone "the user's excluded class" mine

# Paused with --pause, then resumed with the Pause key.
"$auto_bin" --pause
check "--pause: exit status" "0" "$?"
check "--status while paused" "paused" "$("$auto_bin" --status)"
focus plain
xdotool key --clearmodifiers ctrl+a BackSpace
type_into plain "ghbdsn " "ghbdsn " || fail "paused: the keys did not reach the field"
xdotool key Pause
wait_until 50 auto_status running && pass "the Pause key resumes" || fail "the Pause key resumes"
check "paused: left as typed" "ghbdsn " "$(cat "$work/plain")"
xdotool key Pause
wait_until 50 auto_status paused && pass "the Pause key pauses" || fail "the Pause key pauses"
"$auto_bin" --resume
check "--resume" "running" "$("$auto_bin" --status)"

# nimbra-fix's shortcut right after a repair puts the word back as typed.
repaired_after "undo" && {
    "$fix_bin" 2>"$work/fix.log"
    check "nimbra-fix after a repair: exit status" "0" "$?"
    wait_until 50 holds plain "ghbdsn " && pass "nimbra-fix puts the repaired word back" ||
        fail "nimbra-fix puts the repaired word back ($(cat "$work/plain"); $(cat "$work/fix.log"))"
}
# Bound to a shortcut, nimbra-fix runs while its chord is held: the daemon keeps the repair past
# that chord, but not past a shortcut before it that may have changed the text. (Other words:
# each one put back is left alone from then on.)
shortcut=ctrl+alt+F12
focus plain
xdotool key --clearmodifiers ctrl+a BackSpace
if type_into plain "cdsn " "світ "; then
    xdotool key "$shortcut"
    "$fix_bin" 2>"$work/fix.log"
    wait_until 50 holds plain "cdsn " && pass "nimbra-fix's shortcut puts the repaired word back" ||
        fail "nimbra-fix's shortcut puts the repaired word back ($(cat "$work/plain"); $(cat "$work/fix.log"))"
else
    fail "shortcut: a garbled word was not repaired ($(cat "$work/plain"))"
fi
xdotool key --clearmodifiers ctrl+a BackSpace
if type_into plain "Hello ckjdj " "Hello слово "; then
    xdotool key ctrl+BackSpace
    wait_until 50 holds plain "Hello " || fail "Ctrl+BackSpace: $(cat "$work/plain")"
    xdotool key "$shortcut"
    "$auto_bin" --undo 2>/dev/null
    check "the shortcut after Ctrl+BackSpace: nothing to undo" "1" "$?"
    check "the shortcut after Ctrl+BackSpace: the text stays" "Hello " "$(cat "$work/plain")"
else
    fail "Ctrl+BackSpace: a garbled word was not repaired ($(cat "$work/plain"))"
fi

# --- a stall never carries a key to another window

# Clients that connect and say nothing, connecting again as each is closed, hold nothing up:
# --status answers at once, and keys typed into a password field meanwhile are not retyped into
# the field the focus moves to once the flood ends.
socket_path=$XDG_RUNTIME_DIR/nimbra/auto.socket
holding() {
    [ "$(cat "$work/holder.ready" 2>/dev/null)" == "holding" ]
}
hold_silent() { # count
    rm -f "$work/holder.ready"
    "$python" "$here/silent_clients.py" "$socket_path" "$1" "$work/holder.ready" &
    holder_pid=$!
    wait_until 100 holding || fail "$1 silent clients: not all connected ($(cat "$work/holder.ready" 2>/dev/null))"
}
end_holder() {
    kill "$holder_pid" 2>/dev/null
    wait "$holder_pid" 2>/dev/null
    holder_pid=""
}
hold_silent 64
started=$(date +%s%N)
answer=$("$auto_bin" --status 2>&1)
took=$((($(date +%s%N) - started) / 1000000))
check "64 silent clients: --status answers" "running" "$answer"
[ "$took" -le $((100 * time_scale)) ] && pass "64 silent clients: --status answers within 100 ms (${took} ms)" ||
    fail "64 silent clients: --status took ${took} ms"
end_holder

# Keys typed while the daemon reads nothing: the keys typed into a field where they may not be
# read, the focus moved to a plain field, and only then the daemon reads them. It must type
# nothing into the plain field. Stalled by 8 silent clients (secret), or stopped outright (any).
stalled_in() { # case name stall
    focus plain
    xdotool key --clearmodifiers ctrl+a BackSpace
    wait_until 50 holds plain "" || fail "$1: the plain field was not emptied"
    focus "$2"
    xdotool key --clearmodifiers ctrl+a BackSpace
    if [ "$3" == clients ]; then
        hold_silent 8
    else
        kill -STOP "$auto_pid"
    fi
    "$xkb_group_bin" 0 >/dev/null
    "$typer_bin" 20 "$4" >/dev/null
    wait_until 50 holds "$2" "$4" || fail "$1: the keys did not reach the field ($(cat "$work/$2"))"
    focus plain
    if [ "$3" == clients ]; then
        end_holder
    else
        kill -CONT "$auto_pid"
    fi
    wait_until 50 auto_status running || fail "$1: the daemon does not answer after the stall"
    sleep $((time_scale))
    check "$1: nothing reaches the field the focus moved to" "" "$(cat "$work/plain")"
    check "$1: the keys stay where they were typed" "$4" "$(cat "$work/$2")"
}
start_field pin entry pinentry
start_field other_plain entry
stalled_in "8 silent clients, a password field" secret clients "ltym "
stalled_in "8 silent clients, pinentry" pin clients "ltym "
stalled_in "a stopped daemon, a password field" secret stop "ltym "
stalled_in "a stopped daemon, pinentry" pin stop "ltym "
stalled_in "a stopped daemon, a plain field" other_plain stop "ltym "
# (ghbdsn was put back above, and is left alone since.)
focus plain
xdotool key --clearmodifiers ctrl+a BackSpace
type_into plain "ckjdj " "слово " && pass "after the stalls: the daemon repairs as before" ||
    fail "after the stalls: the daemon repairs as before ($(cat "$work/plain"))"

# --undo whose word cannot be learned puts it back, and says so with exit status 1 (the
# exceptions file is a folder for a moment: no file mode keeps root from writing).
exceptions_file=$XDG_DATA_HOME/nimbra/exceptions
mkdir -p "$(dirname "$exceptions_file")"
[ -e "$exceptions_file" ] && mv "$exceptions_file" "$work/exceptions.kept"
mkdir "$exceptions_file"
"$auto_bin" --undo 2>"$work/undo.log"
check "--undo, the word not learned: exit status" "1" "$?"
check "--undo, the word not learned: one line" "1" "$(wc -l <"$work/undo.log")"
wait_until 50 holds plain "ckjdj " && pass "--undo, the word not learned: put back all the same" ||
    fail "--undo, the word not learned: put back all the same ($(cat "$work/plain"))"
rmdir "$exceptions_file"
[ -e "$work/exceptions.kept" ] && mv "$work/exceptions.kept" "$exceptions_file"

"$auto_bin" >/dev/null 2>"$work/second.log"
check "a second daemon: exit status" "1" "$?"
check "a second daemon: says why" "1" "$(wc -l <"$work/second.log")"
check "the first still answers" "running" "$("$auto_bin" --status)"
finish
