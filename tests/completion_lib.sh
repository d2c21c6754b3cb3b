# shellcheck shell=bash disable=SC2154 # $program and $completer come from the script
# Drives a bash completion function as bash does for a command line, and counts the replies that
# are not the ones wanted. Sourced after the completion file, with $program (the command's name)
# and $completer (its completion function) set; the script ends with: exit $((failures > 0))
failures=0

complete_words() { # WORD...: the replies for the last word
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$completer"
    echo "${COMPREPLY[*]}"
}

expect() { # "WANTED REPLY" WORD...
    local wanted=$1 got
    shift
    got=$(complete_words "$@")
    if [[ "$got" != "$wanted" ]]; then
        echo "$program $* -> '$got', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}

# The completion is registered for the command, as bash-completion's loader leaves it.
expect_registered() {
    [[ $(complete -p "$program") == *"-F $completer $program" ]] || {
        echo "not registered"
        failures=$((failures + 1))
    }
}
