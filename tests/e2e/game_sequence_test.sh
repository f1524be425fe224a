#!/usr/bin/env bash
# A short game in the real window, driven with xdotool and read from
# screenshots: the start screen shows the title and two thumbnails (the
# headless frame exactly); the first thumbnail starts the animation; Start
# fills the tray with tiles; a tile picked and placed shows on the board;
# paused, the window is what a whole repaint gives; a second start exits at
# once and the first keeps running; End opens the menu; "quit" ends the
# game with status 0 and save.dat untouched.
#
# usage: game_sequence_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}

source "$(dirname "$0")/lib.sh"
start_xvfb

# A copy of its own, so its records live here; a saved game from an earlier
# (headless) run lies beside it.
mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
printf '%s\n' 'seed 3' start 'click 43 320' 'click 298 22' 'wait 1500' 'click 340 59' 'click 49 102' |
  "$kel_script" --dir "$work/game" >/dev/null || fail "kel-script could not make a saved game"
[[ -s $work/game/save.dat ]] || fail "no saved game to start with"
cp "$work/game/save.dat" "$work/saved.dat"
stamp() { stat -c '%s %Y.%y' "$work/game/save.dat"; }
saved_stamp=$(stamp)

# The start screen as the headless driver draws it, from the same records.
cp "$work/game/save.dat" "$work/game/score.dat" "$work/ref/"
printf 'start\nshot %s\n' "$work/start.png" | "$kel_script" --dir "$work/ref" >/dev/null ||
  fail "kel-script could not draw the start screen"

"$work/game/kel" >"$work/kel1.log" 2>&1 &
kel=$!
bg+=($kel)

until_ok 30 find_window || fail "the window never mapped"
[[ $w == 380 && $h == 390 ]] || fail "window is ${w}x${h}, not 380x390"

click() { xdotool mousemove $((x + $1)) $((y + $2)) click 1; }

readonly BOARD=256x256+9+12 SLOT0=64x64+13+288 SLOT1=64x64+81+288 CELL0=58x58+12+15
readonly EMPTY_SLOTS=200x64+149+288  # slots 2 to 4, the rest of the visible tray
readonly LIGHT_YELLOW='#FFFFC0' WHITE='#FFFFFF'

# --- The start screen: the title on the board, two thumbnails, the rest of
# the tray empty; pixel for pixel what the headless game draws.
start_screen() { shoot start-real && [[ $(ae "$work/start-real.png" "$work/start.png") == 0 ]]; }
until_ok 10 start_screen ||
  fail "the start screen is not the headless one: $(ae "$work/start-real.png" "$work/start.png") pixels differ"
(($(colours start-real "$BOARD") >= 16)) || fail "no title on the board"
for s in "$SLOT0" "$SLOT1"; do
  (($(colours start-real "$s") >= 16)) || fail "no thumbnail in slot $s"
done
(($(count_colour start-real "$EMPTY_SLOTS" "$LIGHT_YELLOW") > 12000)) || fail "the tray beyond the thumbnails is not empty"

# --- The first thumbnail: the picture animates on the board.
click 43 320
sleep 0.5
shoot anim1
board_moves() { shoot anim2 && [[ $(region_ae anim1 anim2 "$BOARD") != 0 ]]; }
until_ok 10 board_moves || fail "the board does not animate after the first thumbnail"

# --- Start: tiles fill the tray.
click 298 22
tray_full() { shoot dealt && (($(count_colour dealt "$EMPTY_SLOTS" "$LIGHT_YELLOW") < 600)); }
until_ok 10 tray_full ||
  fail "Start left the tray empty ($(count_colour dealt "$EMPTY_SLOTS" "$LIGHT_YELLOW") light-yellow pixels)"
(($(count_colour dealt "$CELL0" "$WHITE") == 58 * 58)) || fail "the board is not empty after the deal"

# --- Slot 0's tile picked and placed on cell 0 (the second click confirms).
click 45 320
sleep 0.2
click 41 44
sleep 0.2
click 41 44
placed() {
  shoot placed && (($(count_colour placed "$CELL0" "$WHITE") < 58 * 58 / 2)) &&
    (($(count_colour placed "$SLOT0" "$LIGHT_YELLOW") > 64 * 64 * 3 / 4))
}
until_ok 10 placed || fail "the placed tile is not on the board" \
  "(white in cell 0: $(count_colour placed "$CELL0" "$WHITE"), light yellow in slot 0: $(count_colour placed "$SLOT0" "$LIGHT_YELLOW"))"

# --- Paused, the window shows what a full repaint shows: the frames since
# the deal went out as changed rectangles only, and an expose (the window
# unmapped and mapped again) repaints it whole from the frame kept.
click 329 150
sleep 0.5
shoot paused
xdotool windowunmap --sync "$win"
xdotool windowmap --sync "$win"
exposed() { shoot exposed && [[ $(ae "$work/paused.png" "$work/exposed.png") == 0 ]]; }
until_ok 10 exposed || fail "after an expose the window differs: $(ae "$work/paused.png" "$work/exposed.png") pixels"
click 329 150

# --- A second start while this one runs: it exits at once, this one stays.
t0=$(now_ms)
timeout 5 "$work/game/kel" >"$work/kel2.log" 2>&1
rc=$?
took=$(($(now_ms) - t0))
((rc == 0)) || fail "the second start exited with $rc"
# A generous bound: it must not wait for anything, but the machine may be busy.
((took < 3000)) || fail "the second start took $took ms to exit"
kill -0 "$kel" 2>/dev/null || fail "the first copy died when the second started"
find_window || fail "the first copy's window is gone"

# --- End: the menu over the board, exactly as the headless game draws it.
click 340 59
printf '%s\n' start 'click 43 320' 'click 298 22' 'wait 300' 'click 340 59' "shot $work/menu.png" |
  "$kel_script" --dir "$work/ref" >/dev/null || fail "kel-script could not open the End menu"
menu_open() { shoot menu-real && [[ $(region_ae menu-real menu "$BOARD") == 0 ]]; }
until_ok 10 menu_open || fail "End did not open the menu: $(region_ae menu-real menu "$BOARD") pixels differ"

# --- "quit": status 0, save.dat as it was.
click 49 82
# Polled rather than watched from a background subshell, which would run
# our EXIT trap when it is stopped.
for ((i = 0; i < 100; i++)); do
  kill -0 "$kel" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$kel" 2>/dev/null && { kill -9 "$kel"; fail "quitting from the menu did not end the game"; }
wait "$kel"
status=$?
((status == 0)) || fail "quitting from the menu: exit status $status"
cmp -s "$work/game/save.dat" "$work/saved.dat" || fail "save.dat changed"
[[ $(stamp) == "$saved_stamp" ]] || fail "save.dat was rewritten"

echo "PASS: start screen, animation, deal, a placed tile, second start in $took ms, menu, quit"
