#!/bin/bash
# The bash completion of nimbra-text, word by word: usage: completion_test.sh COMPLETION_FILE
set -u
source "$1"
program=nimbra-text completer=_nimbra_text
# shellcheck source-path=SCRIPTDIR source=../completion_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../completion_lib.sh"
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
expect_registered
exit $((failures > 0))
