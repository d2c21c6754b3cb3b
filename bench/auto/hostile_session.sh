#!/usr/bin/env bash
# nimbra-auto's memory through a long hostile session: its resident set (VmRSS, and the peak
# VmHWM) after each thing a user's other programs, or the user, can throw at it, in a private
# Xvfb with the layouts us,ua. It prints figures and is never a test.
#
# Usage: bench/auto/hostile_session.sh [NIMBRA_AUTO]   (default: build/dev/auto/nimbra-auto)
# Needs Xvfb, xdotool, setxkbmap, xterm and python3; the dictionaries hunspell-en-us and
# hunspell-uk. The daemon's files (runtime folder, settings, learned words, dictionary cache) are
# in a scratch folder, removed at the end.
set -euo pipefail

here=$(dirname "${BASH_SOURCE[0]}")
auto_bin=$(realpath "${1:-$here/../../build/dev/auto/nimbra-auto}")
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
setxkbmap -layout us,ua
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    XDG_CACHE_HOME=$work/cache
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_DATA_HOME/nimbra" "$XDG_CONFIG_HOME/nimbra"
socket=$XDG_RUNTIME_DIR/nimbra/auto.socket

# The dictionary cache is built by a first daemon, so that the figures are those of a daemon
# started as any start after the first.
start_daemon() {
    "$auto_bin" 2>>"$work/auto.log" &
    auto_pid=$!
    pids+=("$auto_pid")
    for _ in $(seq 600); do
        "$auto_bin" --status >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "nimbra-auto did not start: $(cat "$work/auto.log")" >&2
    exit 1
}
start_daemon
kill "$auto_pid"
wait "$auto_pid" 2>/dev/null || true
start_daemon

rss() { # what was done
    printf '%-52s VmRSS %6d kB   VmHWM %6d kB\n' "$1" \
        "$(awk '/^VmRSS/ {print $2}' "/proc/$auto_pid/status")" \
        "$(awk '/^VmHWM/ {print $2}' "/proc/$auto_pid/status")"
}
rss "started"

xterm -e sleep 3600 2>/dev/null &
pids+=($!)
xdotool search --sync --onlyvisible --pid "$!" | head -n 1 | xargs xdotool windowfocus --sync

# Clients of the control socket: floods of connections sending long lines and many commands each,
# then 64 held silent while the user types.
python3 - "$socket" <<'PY'
import socket, sys
for i in range(3000):
    client = socket.socket(socket.AF_UNIX)
    client.connect(sys.argv[1])
    client.send(b"x" * 5000 + b"\n" + b"status\n" * 200 + b"\xff" * 60 + b"\n")
    client.close()
PY
rss "3000 connections, long lines and 200 commands each"
python3 "$here/../../tests/e2e/silent_clients.py" "$socket" 64 "$work/holding" &
pids+=($!)
until [ -s "$work/holding" ]; do sleep 0.05; done
for i in $(seq 200); do printf 'ghbdsn%d ' "$i"; done >"$work/words"
xdotool type --delay 2 "$(cat "$work/words")"
rss "200 words typed with 64 silent clients held"

# Lines with no end: one of 20000 keys, a thousand words typed on one line.
xdotool type --delay 1 "$(head -c 20000 /dev/zero | tr '\0' 'g')"
rss "a line of 20000 keys"
for i in $(seq 1000); do printf 'ntcn%d ' "$i"; done >"$work/words"
xdotool type --delay 1 "$(cat "$work/words")"
rss "1000 words on one line"

# The user's files grown to 1 GiB with no line end, read again on reload.
truncate -s 1G "$XDG_DATA_HOME/nimbra/exceptions" "$XDG_CONFIG_HOME/nimbra/auto-exclude"
python3 - "$socket" <<'PY'
import socket, sys
for i in range(10):
    client = socket.socket(socket.AF_UNIX)
    client.connect(sys.argv[1])
    client.send(b"reload\n")
    client.recv(100)
    client.close()
PY
rss "10 reloads of 1 GiB exceptions and auto-exclude files"

# Keymaps changed back and forth, each change opening the repair anew.
for _ in $(seq 6); do
    for layouts in us,ru us,ua us,by us,ua; do
        setxkbmap -layout "$layouts"
        xdotool key a
        sleep 0.3
    done
done
rss "24 changes of keymap"
