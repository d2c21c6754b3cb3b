# shellcheck shell=bash
# Shared parts of the shell tests: skipping when tools are missing, pass/fail counting with the
# closing "NAME: N passed, N failed" line, a private Xvfb on a free display, and cleaning up.
# Sourced, never run:  source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
# A script may define two hooks:
#   stop_programs    run first on exit, to end the script's own processes before Xvfb goes
#   explain_failure  run by fail_now, its output goes to standard error

# The time limits of the waits below are for a plain build on an idle machine; ctest sets the
# factor for builds that run slower (the sanitizers). A wait ends as soon as its condition holds,
# so a larger limit costs nothing when all goes well.
time_scale=${NIMBRA_TEST_TIME_SCALE:-1}

# Runs the command every 20 ms until it succeeds; status 1 when the tenths of a second (scaled)
# pass first. The limit is wall-clock time, however long each try takes on a busy machine.
wait_until() { # tenths command...
    local deadline=$(($(date +%s%N) + $1 * time_scale * 100000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# Exits with status 77 (skipped) unless every named program is installed.
require_tools() { # program...
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# Makes the scratch directory $work and the counters; NAME starts the closing line.
begin_test() { # name
    test_name=$1
    work=$(mktemp -d)
    passed=0
    failed=0
    trap cleanup EXIT
}

cleanup() {
    if declare -F stop_programs >/dev/null; then
        stop_programs
    fi
    # Ending the server also ends the xclip processes that hold its selections.
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}

pass() { # name
    echo "PASS  $1"
    passed=$((passed + 1))
}

fail() { # message
    echo "FAIL  $1"
    failed=$((failed + 1))
}

check() { # name expected actual
    if [ "$2" == "$3" ]; then
        pass "$1"
    else
        fail "$1: expected «$2», got «$3»"
    fi
}

check_file() { # name expected-file actual-file: byte for byte, trailing newlines included
    if cmp -s "$2" "$3"; then
        pass "$1"
    else
        fail "$1: expected $(od -An -c "$2" | tr -s ' \n' ' '), got $(od -An -c "$3" | tr -s ' \n' ' ')"
    fi
}

# Prints the closing line and exits: status 0 when nothing failed, else 1.
finish() {
    echo "$test_name: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# Stops the test at once; the failure counts as one more.
fail_now() { # message
    echo "FATAL: $*" >&2
    if declare -F explain_failure >/dev/null; then
        explain_failure >&2
    fi
    echo "$test_name: $passed passed, $((failed + 1)) failed"
    exit 1
}

# Prints the first display number in the range with neither socket nor lock file.
free_display() { # first last
    local n
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return 0
        fi
    done
    return 1
}

# Starts Xvfb on the display in the background; its pid lands in $xvfb_pid. -noreset: a server
# whose last client leaves would otherwise reset and refuse the next program that connects meanwhile.
start_xvfb() { # display
    Xvfb "$1" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
}

x_answers() {
    xdotool getdisplaygeometry >/dev/null 2>&1
}

# Waits up to 10 s until the X server on $DISPLAY answers.
wait_for_x() {
    wait_until 100 x_answers
}

# A private Xvfb on a free display in the range, set as $DISPLAY, up and answering.
start_x() { # first last
    display=$(free_display "$1" "$2") || fail_now "no free X display number"
    start_xvfb "$display"
    export DISPLAY=$display
    wait_for_x || fail_now "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# Prints the first visible window of the process, waiting up to TENTHS tenths of a second
# (scaled). Status 1 when the process exits first, 2 when no window shows in time.
wait_for_window() { # pid tenths
    local window
    local deadline=$(($(date +%s%N) + $2 * time_scale * 100000000))
    while :; do
        window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        [ "$(date +%s%N)" -lt "$deadline" ] || return 2
        sleep 0.1
    done
}

# Sets $window to the first visible window of the process, waiting up to TENTHS tenths of a
# second; ends the test when the process exits first or shows no window in time. WHAT names the
# process in that message, with LOG (its standard error) when given.
await_window() { # pid tenths what [log]
    window=$(wait_for_window "$1" "$2")
    case $? in
    1) fail_now "$3 exited before its window appeared${4:+: $(cat "$4")}" ;;
    2) fail_now "$3 showed no window within $(($2 * time_scale / 10)) s${4:+: $(cat "$4")}" ;;
    esac
}
