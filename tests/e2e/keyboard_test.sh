#!/usr/bin/env bash
# The real window by keyboard and wheel, in German from a locale that is not
# generated on the machine: keys choose the moon (Tab, Return), Start
# it (S) and place a tile (Return, Up, Return, Return); a wheel notch over
# the tray moves the strip by 68 pixels; Q opens the End menu in German as
# the headless game draws it, Escape leaves it, and Q, Down, Return quits.
#
# usage: keyboard_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}

source "$(dirname "$0")/lib.sh"
start_xvfb

mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
cp -r "$(dirname "$kel_src")/locale" "$work/game/locale"

key() { xdotool key --delay 60 "$@"; sleep 0.15; }

readonly BOARD=256x256+9+12 SLOT0=64x64+13+288 CELL12=58x58+12+207
readonly LIGHT_YELLOW='#FFFFC0' WHITE='#FFFFFF'

LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$work/game/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 30 find_window || fail "the window never mapped"
# The records as the start left them (it makes them when missing).
cp "$work/game/save.dat" "$work/save-at-start.dat" 2>/dev/null || : >"$work/save-at-start.dat"
# The pointer rests on the brick frame: with no window manager the keys go
# to the window under it, and it lights no menu row.
xdotool mousemove $((x + 372)) $((y + 200))
sleep 0.3
shoot start

# --- Tab shows the focus where a key can act (the first thumbnail; the
# board does nothing yet), Return chooses the moon.
key Tab Return
board_moves() { shoot anim1 && sleep 0.3 && shoot anim2 && [[ $(region_ae anim1 anim2 "$BOARD") != 0 ]]; }
until_ok 10 board_moves || fail "Return on the first thumbnail did not start the picture"
# The focus frame's yellow shows round slot 0.
(($(count_colour anim2 64x2+13+288 '#FFE000') > 10)) || fail "no focus frame round slot 0"

# --- S deals.
key s
tray_full() { shoot dealt && (($(count_colour dealt "$SLOT0" "$LIGHT_YELLOW") < 300)); }
until_ok 10 tray_full || fail "S did not deal"
(($(count_colour dealt "$CELL12" "$WHITE") == 58 * 58)) || fail "the board is not empty after the deal"

# --- Return picks slot 0's tile, Up goes to cell 12, Return twice places it.
key Return Up Return Return
placed() {
  shoot placed && (($(count_colour placed "$CELL12" "$WHITE") < 58 * 58 / 2)) &&
    (($(count_colour placed "$SLOT0" "$LIGHT_YELLOW") > 64 * 64 * 3 / 4))
}
until_ok 10 placed || fail "the keys did not place the tile" \
  "(white in cell 12: $(count_colour placed "$CELL12" "$WHITE"), light yellow in slot 0: $(count_colour placed "$SLOT0" "$LIGHT_YELLOW"))"

# --- Paused (P) so the tiles hold still, one wheel notch down over the
# tray: the strip moves 68 pixels left.
key p
sleep 0.3
shoot before-wheel
xdotool mousemove $((x + 200)) $((y + 320)) click 5
sleep 0.3
xdotool mousemove $((x + 372)) $((y + 200))
moved() {
  shoot after-wheel &&
    convert "$work/before-wheel.png" -crop $((342 - 68))x71+$((10 + 68))+285 +repage "$work/w1.png" &&
    convert "$work/after-wheel.png" -crop $((342 - 68))x71+10+285 +repage "$work/w2.png" &&
    [[ $(ae "$work/w1.png" "$work/w2.png") == 0 ]]
}
until_ok 10 moved || fail "a wheel notch did not move the strip by 68 pixels: $(ae "$work/w1.png" "$work/w2.png") differ"
[[ $(region_ae before-wheel after-wheel 342x71+10+285) != 0 ]] || fail "the wheel moved nothing"
key p

# --- Q: the End menu, in German, as the headless game draws it.
printf '%s\n' 'language de' start 'click 43 320' 'click 298 22' 'wait 300' 'click 340 59' "shot $work/menu-de.png" |
  "$kel_script" --dir "$work/ref" >/dev/null || fail "kel-script could not open the German End menu"
key q
menu_open() { shoot menu-real && [[ $(region_ae menu-real menu-de "$BOARD") == 0 ]]; }
until_ok 10 menu_open || fail "Q did not open the German End menu: $(region_ae menu-real menu-de "$BOARD") pixels differ"
# Escape is the menu's way back.
key Escape
menu_gone() { shoot back && [[ $(region_ae back menu-de "$BOARD") != 0 ]]; }
until_ok 10 menu_gone || fail "Escape did not leave the menu"

# --- Ctrl+Q, Down, Return: "quit without saving", status 0, nothing saved.
key ctrl+q
until_ok 10 menu_open || fail "Ctrl+Q did not open the End menu"
key Down Return
wait_exit "$kel" 10
((status == 0)) || fail "quitting by keys: exit status $status"
cmp -s "$work/game/save.dat" "$work/save-at-start.dat" || fail "quitting without saving changed save.dat"

echo "PASS: keys chose, dealt and placed; a wheel notch moved the strip 68 pixels; the German menu, by keys in and out"
