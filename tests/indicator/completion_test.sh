#!/bin/bash
# The bash completion of nimbra-indicator and nimbra-settings against the programs: every option
# each one's --help names is offered, and only those.
# Usage: completion_test.sh COMPLETION_FILE NIMBRA_INDICATOR NIMBRA_SETTINGS
set -u
source "$1"
program=nimbra-indicator completer=_nimbra_indicator
# shellcheck source-path=SCRIPTDIR source=../completion_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../completion_lib.sh"
for binary in "$2" "$3"; do
    program=$(basename "$binary")
    help=$("$binary" --help) || { echo "$program --help failed"; exit 1; }
    wanted=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u | tr '\n' ' ')
    offered=$(complete_words "" | tr ' ' '\n' | sort -u | tr '\n' ' ')
    if [[ $wanted != "$offered" ]]; then
        echo "$program: --help names '$wanted', the completion offers '$offered'"
        failures=$((failures + 1))
    fi
    expect "" --help ""
    expect_registered
done
exit $((failures > 0))
