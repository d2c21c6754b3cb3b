#!/bin/bash
# The bash completion of nimbra-auto, and against the program it completes: every option its
# --help names is offered, and each stands alone on the command line.
# Usage: completion_test.sh COMPLETION_FILE NIMBRA_AUTO
set -u
source "$1"
nimbra_auto=$(realpath "$2")
program=nimbra-auto completer=_nimbra_auto
# shellcheck source-path=SCRIPTDIR source=../completion_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../completion_lib.sh"
expect "--pause --resume --status --undo --learned --forget --enable-autostart --disable-autostart --verbose --help --version" ""
expect "--pause" --p
expect "--enable-autostart" --e
expect "--disable-autostart" --di
expect "" --pause ""                           # one option a run
expect "" --status --
# --forget takes a learned word, as nimbra-auto --learned lists them.
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
mkdir "$XDG_DATA_HOME/nimbra"
printf 'ghbdsn\nntcn\nghbd\n' >"$XDG_DATA_HOME/nimbra/exceptions"
PATH="$(dirname "$nimbra_auto"):$PATH"
expect "ghbd ghbdsn" --forget gh
expect "" --forget ghbdsn ""
expect_registered

help=$("$nimbra_auto" --help) || { echo "nimbra-auto --help failed"; exit 1; }
offered=" $(complete_words "") "
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    if [[ $offered != *" $option "* ]]; then
        echo "nimbra-auto: --help names $option, the completion does not offer it"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
