# shellcheck shell=bash
# Shared parts of the shell tests: skipping when tools are missing, pass/fail counting with the
# closing "NAME: N passed, N failed" line, a private Xvfb on a free display, a private D-Bus session
# with the accessibility bus on it, and cleaning up.
# Sourced, never run:  source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
# A test of a window:
#   begin_test NAME                 the scratch directory $work, the counters, the clean-up
#   start_x FIRST LAST              a private Xvfb on a free display in the range, as $DISPLAY
#   start_accessibility_bus         then, for a test over AT-SPI: a private session bus with the
#                                   accessibility bus up on it, as $DBUS_SESSION_BUS_ADDRESS
#   check / pass / fail, finish     the results and the closing line
# Whatever these start ends when the script exits.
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

# Makes the scratch directory $work and the counters; NAME starts the closing line. Every
# run-time file of the test's programs stays in $work: its own private runtime folder, and its
# own temporary folder, where nimbra-fix and nimbra-auto keep theirs without one (nimbra-fix-UID).
# Two runs on one machine, or a user's own nimbra-fix and nimbra-auto, never meet.
begin_test() { # name
    test_name=$1
    work=$(mktemp -d)
    mkdir -m 700 "$work/xdg-runtime" "$work/tmp"
    export XDG_RUNTIME_DIR=$work/xdg-runtime TMPDIR=$work/tmp
    passed=0
    failed=0
    trap cleanup EXIT
}

cleanup() {
    if declare -F stop_programs >/dev/null; then
        stop_programs
    fi
    # Ending the session bus also ends the accessibility bus, whose launcher it started.
    [ -n "${session_bus_pid:-}" ] && kill "$session_bus_pid" 2>/dev/null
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

session_bus_address() {
    head -n 1 "$work/session-bus.address" 2>/dev/null | grep -q .
}

accessibility_bus_answers() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}

# A private D-Bus session bus, exported as DBUS_SESSION_BUS_ADDRESS, with the accessibility bus
# (AT-SPI) up and answering on it: what screen readers and the programs they read meet in a desktop
# session. Both end with the test. Call it after start_x and after setting the environment the
# bus's services are to see (HOME, XDG_RUNTIME_DIR...): the services it starts when first asked
# for (the accessibility bus and its registry, speech-dispatcher) inherit the bus's environment,
# and the accessibility bus tells its address on $DISPLAY too. The test is skipped (status 77)
# without dbus-daemon or at-spi2-core. The daemons' output goes to $work/bus.log, where a test may
# send its own programs' standard error too; show_bus_log prints its end.
start_accessibility_bus() {
    require_tools dbus-daemon dbus-send
    if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
        echo "SKIP: at-spi2-core is not installed"
        exit 77
    fi
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    dbus-daemon --session --nofork --print-address=3 3>"$work/session-bus.address" \
        >>"$work/bus.log" 2>&1 &
    session_bus_pid=$!
    wait_until 100 session_bus_address ||
        fail_now "the session bus did not start: $(cat "$work/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    # Asked for its address, the session bus starts the accessibility bus's launcher, which
    # starts the bus and answers once it is up.
    wait_until 300 accessibility_bus_answers ||
        fail_now "the accessibility bus did not start: $(cat "$work/bus.log")"
}

# The end of $work/bus.log, for a test that failed, without dbus-daemon's complaint that it may
# not raise its limit of open files.
show_bus_log() { # lines
    echo "--- the bus's and the program's standard error:"
    grep -v 'Failed to set fd limit' "$work/bus.log" | tail -n "$1"
}
