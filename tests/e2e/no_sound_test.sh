#!/usr/bin/env bash
# No sound device at all, under SDL's default choice of driver: no server
# to reach, no PipeWire, and (on a machine without a sound card, as CI is)
# nothing for ALSA to open. The game plays on in silence; stderr gets one
# line of the game's own at most, none of the libraries' search for a
# device; the game still quits with status 0.
#
# usage: no_sound_test.sh KEL
set -u
kel_src=${1:?path to kel}
source "$(dirname "$0")/lib.sh"
start_xvfb
unset SDL_AUDIODRIVER PIPEWIRE_REMOTE
# A server that is named but not there is not started on demand either.
export PULSE_SERVER=unix:$work/no-such-server HOME=$work
mkdir "$work/game"
cp "$kel_src" "$work/game/kel"
"$work/game/kel" >"$work/out.log" 2>"$work/err.log" &
kel=$!
bg+=($kel)
until_ok 10 find_window || fail "no window"
# Two sounds: the thumbnail's click, then Start's press.
xdotool mousemove $((x + 43)) $((y + 320)) click 1
sleep 0.5
xdotool mousemove $((x + 298)) $((y + 22)) click 1
sleep 0.5
xdotool mousemove $((x + 190)) $((y + 150)) key q
sleep 0.3
xdotool key Down Return
wait_exit "$kel" 10
((status == 0)) || fail "the game ended with status $status: $(cat "$work/err.log")"
lines=$(wc -l <"$work/err.log")
((lines <= 1)) || fail "stderr got $lines lines: $(cat "$work/err.log")"
[[ ! -s $work/err.log ]] || grep -q '^kel: ' "$work/err.log" || fail "stderr: $(cat "$work/err.log")"
[[ ! -s $work/out.log ]] || fail "stdout: $(cat "$work/out.log")"
echo "PASS: no sound device; stderr: $(cat "$work/err.log")"
