#!/usr/bin/env bash
# The IBus engine's resident memory after a long hostile session: a client of its own
# (tests/e2e/ibus_client.py) offers it surrounding texts of up to CHARACTERS characters, a new one
# each round in another size and alphabet with a garbled word typed after it, then 1/20 of
# CHARACTERS keys without a word's end. It prints the engine's resident memory fresh, after the
# session and at its peak, under a private Xvfb and ibus-daemon, as latency.sh does.
# Usage: bench/auto_ibus/memory.sh COMPONENT_DIR [CHARACTERS [ROUNDS]]
#   e.g. XDG_CACHE_HOME=build/dev/test-cache bench/auto_ibus/memory.sh \
#            build/dev/auto/ibus/component 1000000 100
set -uo pipefail

component_dir=$(realpath "$1")
characters=${2:-1000000}
rounds=${3:-100}
e2e=$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e
client_py=$(realpath "$e2e/ibus_client.py")
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR/../../tests/e2e source=ibus_lib.sh
source "$e2e/ibus_lib.sh"
require_tools Xvfb xdotool setxkbmap ibus-daemon ibus dbus-run-session xmodmap
enter_private_session "$@"
begin_test "IBus engine memory"
start_ibus_session
start_ibus "$component_dir"
engine=$(pgrep -P "$ibus_pid" | head -n 1)

mib() { # field of /proc/PID/status, in MiB
    awk -v field="$1:" '$1 == field {printf "%.1f", $2 / 1024}' "/proc/$engine/status"
}

echo "engine resident memory, fresh: $(mib VmRSS) MiB"
start=$SECONDS
"$python" "$client_py" flood "$characters" "$rounds" || fail_now "the client failed"
echo "after $rounds surrounding texts of up to $characters characters and $((characters / 20))" \
    "keys without a word's end ($((SECONDS - start)) s): $(mib VmRSS) MiB, at the peak $(mib VmHWM) MiB"
stop_ibus
