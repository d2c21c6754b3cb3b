#!/usr/bin/env bash
# nimbra-auto's reading of the focused window's class, in a real X server: a window made under
# the id of one that has gone is read as itself, never as the window that had the id.
# Usage: focus_reuse.sh FOCUS_REUSE
# Exit status 77 (skipped) when Xvfb is missing.
set -uo pipefail
probe_bin=$1
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools Xvfb
begin_test focus_reuse
start_x 200 299
classes=$("$probe_bin")
check "the focused window's class" "Field" "$(sed -n 1p <<<"$classes")"
check "a new window under a gone window's id is read as itself" "Nimbra" \
    "$(sed -n 2p <<<"$classes")"
finish
