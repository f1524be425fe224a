#!/usr/bin/env bash
# The help, the look at the goal and the sound switch in the real window:
# F1 lays the help over the window as the headless game draws it, and the
# game sleeps while it is up; Escape takes it away. During a game, I held
# shows the whole picture over the board and letting go shows the board
# again. M writes the sound off into the settings, and the next start keeps
# it.
#
# usage: aids_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}

source "$(dirname "$0")/lib.sh"
start_xvfb

mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
cp -r "$(dirname "$kel_src")/locale" "$work/game/locale"
settings=$XDG_CONFIG_HOME/kel/settings.conf

key() { xdotool key --delay 60 "$@"; sleep 0.15; }
readonly WINDOW=380x390+0+0 BOARD=256x256+9+12 WHITE='#FFFFFF'

start_game() {
  LANG=C "$work/game/kel" >>"$work/kel.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 30 find_window || fail "the window never mapped"
  # The pointer on the brick frame: the keys go to the window under it.
  xdotool mousemove $((x + 372)) $((y + 200))
  sleep 0.3
}

start_game
shoot start

# --- F1: the help as the headless game draws it over the start screen.
printf '%s\n' start 'key f1' "shot $work/help-ref.png" | "$kel_script" --dir "$work/ref" >/dev/null ||
  fail "kel-script could not show the help"
key F1
help_up() { shoot help && [[ $(region_ae help help-ref "$WINDOW") == 0 ]]; }
until_ok 10 help_up || fail "F1 did not show the help as kel-script does: $(region_ae help help-ref "$WINDOW") differ"
# Nothing is due while it is up: the game sleeps.
sleep 0.5
stays_asleep "$kel" 2 "the game with the help up"
key Escape
help_gone() { shoot closed && [[ $(region_ae closed start "$WINDOW") == 0 ]]; }
until_ok 10 help_gone || fail "Escape did not take the help away"

# --- A game: the moon, dealt; I held shows the picture, let go the board.
xdotool mousemove $((x + 43)) $((y + 320)) click 1
sleep 0.5
xdotool mousemove $((x + 298)) $((y + 22)) click 1
sleep 0.5
xdotool mousemove $((x + 372)) $((y + 200))
empty_board() { shoot board && (($(count_colour board "$BOARD" "$WHITE") > 60000)); }
until_ok 10 empty_board || fail "the board is not empty after the deal"
xdotool keydown i
goal() { shoot goal && (($(count_colour goal "$BOARD" "$WHITE") < 1000)); }
until_ok 10 goal || fail "holding I did not show the picture"
xdotool keyup i
until_ok 10 empty_board || fail "letting I go did not show the board again"

# --- M: the sound off, in the settings; the next start keeps it.
key m
sound_off() { grep -qx 'sound = off' "$settings" 2>/dev/null; }
until_ok 10 sound_off || fail "M did not write the sound off into $settings"
[[ $(stat -c %a "$(dirname "$settings")") == 700 ]] || fail "the settings' folder is not the player's alone"
xdotool key ctrl+q Down Return
wait_exit "$kel" 10
start_game
sleep 0.5
sound_off || fail "a start changed the settings"
grep -q "settings" "$work/kel.log" && fail "the settings were reported damaged or unreadable"
xdotool key ctrl+q
wait_exit "$kel" 10
((status == 0)) || fail "the game ended with status $status"

echo "PASS: the help as kel-script draws it, asleep under it; I held showed the picture; M kept the sound off across a start"
