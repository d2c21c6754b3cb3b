# shellcheck shell=bash
# Shared parts of nimbra-fix's end-to-end tests, on top of lib.sh: a private X server with a
# runtime directory of its own (where nimbra-fix keeps its lock and its undo), selections set with
# xclip, and nimbra-fix run with its status and its line kept.
# Sourced after lib.sh, never run:  source "$(dirname "${BASH_SOURCE[0]}")/fix_lib.sh"
# shellcheck disable=SC2154,SC2034 # $work and $fix_bin come from the script, $status and $errors go to it

# A private Xvfb as $DISPLAY, no Wayland, and $XDG_RUNTIME_DIR in the scratch directory.
start_fix_session() {
    start_x 81 199
    unset WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# A background xclip owns the selection with the data once this returns (xclip itself returns
# before it owns it).
set_selection() { # selection [type] < data
    cat >"$work/$1.set"
    xclip -i -selection "$1" ${2:+-t "$2"} <"$work/$1.set"
    wait_until 20 selection_holds "$1" "${2:-UTF8_STRING}" "$work/$1.set" ||
        fail_now "xclip did not take the $1 selection"
}

selection_holds() { # selection type file: the selection's data of the type is the file's
    xclip -o -selection "$1" -t "$2" 2>/dev/null | cmp -s - "$3"
}

set_clipboard() { # [type] < data
    set_selection clipboard "$@"
}

# Runs nimbra-fix; its exit status and standard error land in $status and $errors.
run_fix() {
    "$fix_bin" "$@" 2>"$work/errors"
    status=$?
    errors=$(cat "$work/errors")
}

field_holds() { # file: the field's text (in $work/field) is the file's
    cmp -s "$1" "$work/field"
}

# Waits up to 3 s (scaled) until the field holds the file's text.
wait_for_field() { # file
    wait_until 30 field_holds "$1"
}

expect() { # writes the expected text (printf format, no arguments) to $work/expected
    # shellcheck disable=SC2059
    printf -- "$1" >"$work/expected"
}
