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
    wait_until 100 selection_holds "$1" "${2:-UTF8_STRING}" "$work/$1.set" ||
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

# Waits up to 10 s (scaled) until the field holds the file's text.
wait_for_field() { # file
    wait_until 100 field_holds "$1"
}

expect() { # writes the expected text (printf format, no arguments) to $work/expected
    # shellcheck disable=SC2059
    printf -- "$1" >"$work/expected"
}

# A clipboard manager in miniature (clip_manager.py) that takes the clipboard the moment it
# changes; its pid lands in $manager_pid and what it took in $work/manager.out. Status 1 when
# Debian's python3 with GTK 3 is not there.
start_clip_manager() { # [--honour-secrets]
    /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null ||
        return 1
    rm -f "$work/manager.out"
    NO_AT_BRIDGE=1 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/clip_manager.py" "$@" \
        >"$work/manager.out" 2>"$work/manager.log" &
    manager_pid=$!
    wait_until 30 grep -q -s '^ready$' "$work/manager.out" ||
        fail_now "the clipboard manager did not start: $(cat "$work/manager.log")"
}

stop_clip_manager() {
    kill "$manager_pid" 2>/dev/null
    wait "$manager_pid" 2>/dev/null
    manager_pid=
}

# Runs the cases of a clipboard manager with the field holding "Ghbdsn" selected (start_case
# makes it so): one that takes every clipboard, and one that leaves a secret alone. The field
# is repaired, the clipboard ends with its own text, and no line asks to paste what was pasted.
check_clip_managers() { # name start_case
    local mode
    for mode in --takes-all --honour-secrets; do
        "$2"
        printf 'mine' >"$work/kept"
        set_clipboard <"$work/kept"
        start_clip_manager ${mode/--takes-all/} || {
            echo "SKIP  $1 clipboard manager: python3-gi with gir1.2-gtk-3.0 is not installed"
            return 0
        }
        run_fix
        expect 'Привіт'
        wait_for_field "$work/expected"
        check "$1 manager $mode: exit status 0" "0" "$status"
        check_file "$1 manager $mode: field repaired" "$work/expected" "$work/field"
        check "$1 manager $mode: never asks to paste again" "" "$(grep -i 'paste it' <<<"$errors")"
        wait_until 100 selection_holds clipboard UTF8_STRING "$work/kept"
        xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null
        check_file "$1 manager $mode: clipboard text back" "$work/kept" "$work/clipboard"
        if [ "$mode" = --honour-secrets ]; then
            check "$1 manager $mode: nothing said" "" "$errors"
            check "$1 manager $mode: the result was left alone" "" \
                "$(grep -F 'Привіт' "$work/manager.out")"
        fi
        stop_clip_manager
    done
}

# The keyboard gets a US and a Ukrainian layout; a repair into Ukrainian locks it to the
# Ukrainian group, one into English to the US group, and --keep-layout leaves it. With a US, a
# Belarusian and a Russian layout, in either order, a Russian result locks the Russian group and
# a Belarusian one the Belarusian group. The keyboard ends with the US layout alone.
# $xkb_group_bin prints the locked group.
check_layout_lock() { # name start-field-command
    local layouts options start expected group
    while IFS='|' read -r layouts options start expected group; do
        setxkbmap -layout "$layouts" || fail_now "setxkbmap cannot set the layouts $layouts"
        printf '%s' "$start" >"$work/start"
        "$2" "$work/start"
        # shellcheck disable=SC2086 # no options or one
        run_fix $options
        expect "$expected"
        wait_for_field "$work/expected"
        check "$1 layout ${options:-locked}, $layouts, $start: field" "$expected" "$(cat "$work/field")"
        check "$1 layout ${options:-locked}, $layouts, $start: group" "$group" "$("$xkb_group_bin")"
    done <<'CASES'
us,ua||ghbdsn|привіт|1
us,ua||руддщ|hello|0
us,ua|--keep-layout|ghbdsn|привіт|0
us,by,ru||ghbdtn|привет|2
us,ru,by||ghsdbnfyyt|прывітанне|2
CASES
    setxkbmap -layout us
}
