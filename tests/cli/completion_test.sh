#!/bin/bash
# The bash completion of nimbra-text, word by word: usage: completion_test.sh COMPLETION_FILE
set -u
source "$1"
failures=0
expect() { # expect "WANTED REPLY" WORD...
    local wanted=$1
    shift
    COMP_WORDS=(nimbra-text "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _nimbra_text
    if [[ "${COMPREPLY[*]}" != "$wanted" ]]; then
        echo "nimbra-text $* -> '${COMPREPLY[*]}', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}
cd "$(mktemp -d)" && touch chat.txt
expect "layout explain --help --version" ""
expect "explain" ex
expect "-r --reverse -a --auto -s --smart --layouts -- --help --version" layout -
expect "us,ru" layout -s --layouts us,r
expect "--smart" layout --s
expect "--auto" layout --a
expect "-l --lang --rule -- --help --version" explain -
expect "ua rus eng" explain --lang ""
expect "" explain --rule ""      # FROM is free text
expect "" explain --rule -x ""   # and so is TO
expect "--lang" explain --rule a b --l
expect "chat.txt" explain ch
expect "" layout -- --
[[ $(complete -p nimbra-text) == *"-F _nimbra_text nimbra-text" ]] || { echo "not registered"; failures=$((failures + 1)); }
exit $((failures > 0))
