#!/bin/bash
# The bash completion of nimbra-fix, word by word, and against the program it completes: every
# option its --help names is offered, and every key combination and layout list offered is one it
# takes.
# Usage: completion_test.sh COMPLETION_FILE NIMBRA_FIX
set -u
source "$1"
nimbra_fix=$(realpath "$2")
program=nimbra-fix completer=_nimbra_fix
# shellcheck source-path=SCRIPTDIR source=../completion_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../completion_lib.sh"
cd "$(mktemp -d)" && touch chat.txt
expect "layout explain --whole --keep-layout --layouts --line --word --clipboard --keys --help --version" ""
expect "explain" ex
expect "--whole --keep-layout --layouts --line --word --clipboard --keys --help --version" layout -
expect "--whole --keep-layout --layouts --line --word --clipboard --keys --help --version" --line -  # layout is the default
expect "-l --lang --line --word --clipboard --keys --help --version" explain -
expect "--lang --line" explain --l
expect "ua rus eng" explain --lang ""
expect "rus" explain -l r
expect "" --lang ""                          # --lang belongs to explain
expect "" explain --whole-                   # and --whole to layout
expect "--keep-layout --keys" --k
expect "us,ua us,ua,ru" --layouts us,u
expect "" explain --layouts ""
expect "shift+Insert ctrl+v ctrl+shift+v" --keys ""
expect "ctrl+v ctrl+shift+v" explain --keys c
expect "" layout ch                          # no file names, no further words
expect "" explain ""
expect_registered

# Every option of --help, for each command.
help=$("$nimbra_fix" --help) || { echo "nimbra-fix --help failed"; exit 1; }
for command in layout explain; do
    offered=" $(complete_words "$command" -) "
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        case "$command:$option" in layout:--lang | explain:--whole | explain:--keep-layout | explain:--layouts) continue ;; esac
        if [[ $offered != *" $option "* ]]; then
            echo "nimbra-fix $command: --help names $option, the completion does not offer it"
            failures=$((failures + 1))
        fi
    done
done
# Every key combination and layout list offered is one nimbra-fix takes.
for keys in $(complete_words --keys ""); do
    "$nimbra_fix" --keys "$keys" --help >/dev/null 2>&1 ||
        { echo "nimbra-fix rejects --keys $keys"; failures=$((failures + 1)); }
done
for layouts in $(complete_words --layouts ""); do
    "$nimbra_fix" --layouts "$layouts" --help >/dev/null 2>&1 ||
        { echo "nimbra-fix rejects --layouts $layouts"; failures=$((failures + 1)); }
done
exit $((failures > 0))
