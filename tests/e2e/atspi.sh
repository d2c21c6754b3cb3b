#!/usr/bin/env bash
# The window over the real AT-SPI bus, as screen readers, voice control and switch access reach
# it: a private X server and D-Bus session, the accessibility bus that at-spi2-core starts in it,
# and a journey through the window by AT-SPI alone (atspi_journey.py).
# Usage: atspi.sh NIMBRA_BINARY
set -uo pipefail

nimbra_bin=$1
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# pyatspi is Debian's, for Debian's own Python.
python=/usr/bin/python3
require_tools Xvfb xdotool dbus-run-session "$python"
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! "$python" -c "import pyatspi" 2>/dev/null; then
    echo "SKIP: at-spi2-core or python3-pyatspi is not installed"
    exit 77
fi
begin_test "atspi"

start_x 400 500
# Qt joins the accessibility bus only when an assistive technology is known to run; this one
# starts after the program, so Qt is told to join anyway.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# dbus-run-session starts a private session bus, and the accessibility bus is started on it
# when first asked for; both end with the session. The daemons' chatter goes to a log.
dbus-run-session -- "$python" "$here/atspi_journey.py" "$nimbra_bin" "$work" 2>"$work/bus.log"
status=$?
if [ "$status" -ne 0 ]; then
    echo "--- the bus's and the program's standard error:"
    grep -v 'Failed to set fd limit' "$work/bus.log" | tail -n 40
fi
exit "$status"
