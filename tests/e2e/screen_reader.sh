#!/usr/bin/env bash
# The window with a real screen reader: Orca, driven by the keyboard alone, with what it says
# captured. In a private X server and D-Bus session: the accessibility bus, speech-dispatcher with
# one output module that writes each utterance to a file instead of a sound card, Orca with a debug
# log, and the program. screen_reader_walk.py presses the keys and checks what was said.
# Usage: screen_reader.sh PROGRAM [WALK]: WALK is the script that walks PROGRAM
# (screen_reader_walk.py, the window's, when none is named; settings_reader_walk.py for
# nimbra-settings).
set -uo pipefail

nimbra_bin=$1
walk=${2:-screen_reader_walk.py}
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# Orca and its bindings are Debian's, for Debian's own Python.
python=/usr/bin/python3
require_tools Xvfb xdotool orca speech-dispatcher "$python"
if [ ! -x /usr/lib/speech-dispatcher-modules/sd_generic ] ||
    ! "$python" -c "import pyatspi, speechd" 2>/dev/null; then
    echo "SKIP: speech-dispatcher's generic module or the Python bindings are missing"
    exit 77
fi
begin_test "screen_reader"

# A home of its own: Orca's settings, speech-dispatcher's configuration and socket, and settings
# in memory only, so that nothing of the user's is read or changed.
home=$work/home
mkdir -p "$home/.config/speech-dispatcher/modules" "$work/runtime" "$work/speechd-log"
chmod 700 "$work/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory
unset SPEECHD_ADDRESS

# The synthesiser: each utterance becomes a line of spoken.txt. The generic module hands the text
# to the command in single quotes, with the quotes inside escaped.
cat >"$work/speak.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/spoken.txt"
EOF
chmod +x "$work/speak.sh"
cat >"$home/.config/speech-dispatcher/speechd.conf" <<EOF
LogLevel 3
LogDir "$work/speechd-log"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
DefaultLanguage "en"
# Nothing is played; the module still opens an audio output, which may not be there.
AudioOutputMethod "alsa"
AudioALSADevice "null"
EOF
# A module without a voice is not loaded.
cat >"$home/.config/speech-dispatcher/modules/capture.conf" <<EOF
GenericExecuteSynth "$work/speak.sh \'\$DATA\'"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "en"
EOF

start_x 540 600
start_accessibility_bus
"$python" "$here/$walk" "$nimbra_bin" "$work" 2>>"$work/bus.log"
status=$?
[ "$status" -eq 0 ] || show_bus_log 20
exit "$status"
