# shellcheck shell=bash
# What the tests on a Wayland compositor share (sway here, GNOME Shell and KWin in
# tests/desktops), on top of lib.sh: the script run again as an unprivileged user when run as
# root (sway refuses root, and the desktops' sessions are a user's), a fresh GTK 4 entry, GTK
# password entry or Qt field as a plain Wayland client, one keyboard process for the whole run fed
# its steps through a pipe, and a field whose keys reach the input method.
# Sourced after lib.sh (and after ibus_lib.sh, whose X11 fields these replace), never run.
# A script may set, before it starts a field:
#   field_env          the environment every field gets besides its own (NAME=VALUE...)
#   focused_window_of  a function: whether the window of a pid has the focus (else a short pause)
#   engine_types       a function: whether a key typed now comes out through the engine
#   use_first_layout   a function: the engine set to its first layout for a new field
# $work and $qt_field come from the script; the conditions are called through wait_until.
# shellcheck disable=SC2154,SC2317

test_user=nimbra-test
field_py=$(dirname "${BASH_SOURCE[0]}")/fix_gtk_field.py
field_env=()

# Run as root, the script runs again as $test_user (made when missing), with the same environment;
# the build tree must be readable by it.
run_unprivileged() { # the script's arguments
    [ "$(id -u)" -eq 0 ] || return 0
    require_tools setpriv useradd
    id -u "$test_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$test_user" ||
        { echo "SKIP: no user to run the compositor as"; exit 77; }
    local as_user=(setpriv --reuid="$test_user" --regid="$test_user" --init-groups)
    # A build tree under a private home folder is out of the user's reach: skipped, not failed.
    local path
    for path in "$0" "$@" ${XDG_CACHE_HOME:+"$XDG_CACHE_HOME"}; do
        if [ -e "$path" ] && ! "${as_user[@]}" test -r "$path"; then
            echo "SKIP: $test_user cannot read $path"
            exit 77
        fi
    done
    exec "${as_user[@]}" bash "$0" "$@"
}

field_holds() { # text: the field's text (in $work/field) is exactly the text
    [ "$(cat "$work/field" 2>/dev/null; echo .)" = "$1." ]
}

# Ends the field running, if any; the compositor then focuses whatever is left.
stop_field() {
    if [ -n "${field_pid:-}" ]; then
        kill "$field_pid" 2>/dev/null
        wait "$field_pid" 2>/dev/null
        field_pid=
    fi
}

# A fresh field of the kind holding TEXT, the cursor at its end, focused: gtk4 (a GTK 4 entry),
# gtk4-password (GTK 4's password entry), gtk3 (a GTK 3 entry), password (a GTK 3 entry with its
# text hidden),
# atk-password (a GTK 3 entry a password text on the accessibility bus once sent SIGUSR1) or qt
# (the Qt text field, $qt_field), each native on Wayland.
start_field() { # kind text
    stop_field
    rm -f "$work/field"
    printf '%s' "$2" >"$work/start"
    local -a program
    case $1 in
        qt) program=(QT_QPA_PLATFORM=wayland "$qt_field") ;;
        gtk4) program=(GDK_BACKEND=wayland GSK_RENDERER=cairo /usr/bin/python3 "$field_py"
            gtk4-entry) ;;
        gtk4-password) program=(GDK_BACKEND=wayland GSK_RENDERER=cairo /usr/bin/python3
            "$field_py" gtk4-password) ;;
        gtk3) program=(GDK_BACKEND=wayland /usr/bin/python3 "$field_py" entry) ;;
        password) program=(GDK_BACKEND=wayland /usr/bin/python3 "$field_py" password) ;;
        # on the accessibility bus, which a script may keep the other fields off
        atk-password) program=(env -u NO_AT_BRIDGE -u GTK_A11Y GDK_BACKEND=wayland /usr/bin/python3
            "$field_py" atk-password) ;;
        *) fail_now "no field of the kind $1" ;;
    esac
    env XDG_CACHE_HOME="$work/cache" "${field_env[@]}" "${program[@]}" "$work/field" "$work/start" \
        >/dev/null 2>"$work/field.log" &
    field_pid=$!
    wait_until 300 field_holds "$2" || fail_now "the $1 field did not start: $(cat "$work/field.log")"
    if declare -F focused_window_of >/dev/null; then
        wait_until 100 focused_window_of "$field_pid" ||
            fail_now "the $1 field never got the focus: $(cat "$work/field.log")"
    else
        sleep 0.5
    fi
}

expect_field() { # name text
    if wait_until 30 field_holds "$2"; then
        pass "$1"
    else
        fail "$1: expected «$2», got «$(cat "$work/field")»"
    fi
}

# One keyboard for the whole run, as a user has: the typist (virtual_keys, fake_keys,
# gnome_keys.py) reads its steps from a pipe and answers each once its keys are in; the script
# ends it (keys_pid) on exit.
start_typist() { # program...
    mkfifo "$work/steps" "$work/answers"
    "$@" <"$work/steps" >"$work/answers" 2>"$work/keys.log" &
    keys_pid=$!
    exec 7>"$work/steps" 8<"$work/answers"
}

stop_typist() {
    exec 7>&- 8<&-
    [ -n "${keys_pid:-}" ] && kill "$keys_pid" 2>/dev/null && wait "$keys_pid" 2>/dev/null
    keys_pid=
}

keys() { # step...
    local step answer
    for step in "$@"; do
        printf '%s\n' "$step" >&7
        read -r -t $((20 * time_scale)) answer <&8
        [ "${answer%% *}" = "done" ] ||
            fail_now "the keys «$step» were not sent: ${answer:-no answer}: $(tail -n 3 "$work/keys.log")"
    done
}

# A fresh field of the kind holding TEXT (none when not given), the cursor at its end, whose keys
# reach the engine (the script's engine_types), on the engine's first layout.
start_engine_field() { # kind [text]
    start_field "$1" "${2:-}"
    if [ "$1" != password ]; then
        if ! wait_until 150 engine_types "${2:-}"; then
            declare -F screenshot >/dev/null && screenshot "$1-no-engine"
            fail_now "the $1 field's keys never reached the engine: it holds «$(cat "$work/field")»"
        fi
        keys key:BackSpace
        wait_until 50 field_holds "${2:-}" || fail_now "BackSpace did not reach the $1 field"
    fi
    use_first_layout "$1"
}
