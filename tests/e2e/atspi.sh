#!/usr/bin/env bash
# The window over the real AT-SPI bus, as screen readers, voice control and switch access reach
# it: a private X server and D-Bus session with the accessibility bus on it, and a journey
# through the window by AT-SPI alone (atspi_journey.py).
# Usage: atspi.sh NIMBRA_BINARY
set -uo pipefail

nimbra_bin=$1
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# pyatspi is Debian's, for Debian's own Python.
python=/usr/bin/python3
require_tools Xvfb xdotool "$python"
if ! "$python" -c "import pyatspi" 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed"
    exit 77
fi
begin_test "atspi"

start_x 400 500
start_accessibility_bus
# Qt joins the accessibility bus only when an assistive technology is known to run; this one
# starts after the program, so Qt is told to join anyway.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$python" "$here/atspi_journey.py" "$nimbra_bin" "$work" 2>>"$work/bus.log"
status=$?
[ "$status" -eq 0 ] || show_bus_log 40
exit "$status"
