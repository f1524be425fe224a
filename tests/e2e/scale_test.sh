#!/usr/bin/env bash
# The window three times as large (--scale 3), bare or under openbox: the
# start screen is kel-script's enlarged pixel for pixel; it sleeps while
# idle; a drag by the frame follows the pointer to the screen pixel; a
# thumbnail, Start, a tray slot and a board cell pressed at their enlarged
# places act there. Ctrl+Plus stops at the largest size the usable area
# takes, Ctrl+Minus at one to one, Ctrl+0 goes back to the screen's own; the
# last size chosen is the next start's, --scale is not remembered.
#
# Bare: a 1280 x 1200 screen, where 3 is the largest. Under openbox: 1600 x
# 1600, where 4 would fit the screen but not the usable area (a 300-pixel
# margin at the bottom, as a panel would take).
#
# usage: scale_test.sh KEL KEL_SCRIPT bare|openbox
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}
mode=${3:?bare or openbox}

source "$(dirname "$0")/lib.sh"

if [[ $mode == openbox ]]; then
  readonly SW=1600 SH=1600 UH=1300
  start_xvfb -screen 0 ${SW}x${SH}x24
  mkdir -p "$work/wm-config/openbox"
  sed 's|<bottom>0</bottom>|<bottom>300</bottom>|' /etc/xdg/openbox/rc.xml >"$work/wm-config/openbox/rc.xml"
  grep -q '<bottom>300</bottom>' "$work/wm-config/openbox/rc.xml" || fail "no margin for openbox"
  start_wm
  until_ok 5 eval '[[ $(xprop -root _NET_WORKAREA) == *"0, 0, 1600, 1300"* ]]' ||
    fail "openbox keeps no margin: $(xprop -root _NET_WORKAREA)"
  asked=4
else
  readonly SW=1280 SH=1200 UH=1200
  start_xvfb -screen 0 ${SW}x${SH}x24
  asked=3
fi
unset GDK_SCALE

mkdir "$work/bin"
cp "$kel_src" "$work/bin/kel"
# What the X server holds of the game's windows, for a failure's message.
windows() { xwininfo -root -tree 2>/dev/null | grep '"Puzzle"' | tr -s ' \n' ' '; }
run_kel() {
  "$work/bin/kel" "$@" >"$work/kel.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 10 find_window ||
    fail "kel $*: the window never mapped$(ended "$kel" && echo ' (it exited)'); windows: $(windows)"
}
# The window at n times, once it has that size.
sized() { find_window && ((w == 380 * $1 && h == 390 * $1)); }
expect_scale() {
  until_ok 5 sized "$1" ||
    fail "$2: the window is ${w}x${h}, not $((380 * $1))x$((390 * $1))$(ended "$kel" && echo ' (it exited)'); windows: $(windows)"
}
# Keys to the window itself, wherever the pointer is after a resize. A key
# that ends the game goes as a keyboard's would, to the window under the
# pointer: one sent to the window itself finds it gone before its release,
# and the next window to open is handed the key as still held.
key() { xdotool key --window "$win" "$@"; }
last_key() {
  xdotool mousemove $((x + 190)) $((y + 150))
  xdotool key "$@"
}

# Asked for more than fits: as large as fits, and a word why.
run_kel --scale $asked
expect_scale 3 "--scale $asked"
if ((asked > 3)); then
  grep -q "a window $asked times as large does not fit this screen; it is 3 times as large" "$work/kel.log" ||
    fail "no word on stderr about the size cut down: $(cat "$work/kel.log")"
fi

# The start screen is kel-script's, each pixel a 3 x 3 block.
printf 'start\nshot %s\n' "$work/plain.png" | "$kel_script" --dir "$work/bin" >/dev/null ||
  fail "kel-script could not draw the start screen"
convert "$work/plain.png" -sample 300% "$work/plain3.png"
as_plain() { shoot start3 && [[ $(ae "$work/start3.png" "$work/plain3.png") == 0 ]]; }
until_ok 10 as_plain ||
  fail "the window at 3 is not the start screen enlarged: $(ae "$work/start3.png" "$work/plain3.png") pixels differ"
# kel-script shows it at 3 as well.
printf 'scale 3\nscreen %d %d\nstart\nshot %s\n' $SW $SH "$work/script3.png" |
  "$kel_script" --dir "$work/bin" >/dev/null || fail "kel-script could not draw at 3"
[[ $(ae "$work/script3.png" "$work/plain3.png") == 0 ]] || fail "kel-script's shot at 3 is not its own enlarged"

stays_asleep "$kel" 2 "idle start screen at 3"

# Dragged by the frame (game pixel (365, 300)): the window follows the
# pointer, also by a single screen pixel, a third of a game pixel.
for d in "50 -10" "1 1" "-1 0" "-37 29"; do
  read -r dx dy <<<"$d"
  x0=$x y0=$y
  frame_drag "$dx" "$dy" $((3 * 365)) $((3 * 300)) 7
  expect_at $((x0 + dx)) $((y0 + dy)) "a drag by ($dx, $dy) at 3"
done

# A game at 3: the first thumbnail (43, 320), Start (298, 22), tray slot 0
# (45, 320), then board cell 6 (169, 108) marked blue where it lies.
press() { xdotool mousemove $((x + 3 * $1)) $((y + 3 * $2)) click 1; }
press 43 320
sleep 0.3
press 298 22
readonly EMPTY_SLOTS=600x192+447+864 LIGHT_YELLOW='#FFFFC0' BLUE='#0000FF'
dealt() { shoot dealt && (($(count_colour dealt "$EMPTY_SLOTS" "$LIGHT_YELLOW") < 5400)); }
until_ok 10 dealt || fail "Start at 3 dealt nothing ($(count_colour dealt "$EMPTY_SLOTS" "$LIGHT_YELLOW"))"
press 45 320
sleep 0.3
press 169 108
# Cell 6 is (137, 76) to (201, 140) in the window: a 3-pixel blue border
# inside it, 9 screen pixels at 3; nothing blue anywhere else on the board.
readonly CELL6=192x192+411+228 BOARD=768x768+27+36
marked() { shoot marked && (($(count_colour marked "$CELL6" "$BLUE") == 192 * 192 - 174 * 174)); }
until_ok 5 marked || fail "no blue frame on cell 6 at 3 ($(count_colour marked "$CELL6" "$BLUE") blue pixels there)"
(($(count_colour marked "$BOARD" "$BLUE") == 192 * 192 - 174 * 174)) || fail "blue elsewhere on the board"

# The steps: no larger than the usable area takes, down to one to one, back
# to the screen's own (one to one at 96 dpi), and up again.
key ctrl+plus
sleep 0.5
expect_scale 3 "Ctrl+Plus at the largest"
key ctrl+minus
expect_scale 2 "Ctrl+Minus from 3"
key ctrl+minus
expect_scale 1 "Ctrl+Minus from 2"
key ctrl+minus
sleep 0.5
expect_scale 1 "Ctrl+Minus at one to one"
key ctrl+equal
expect_scale 2 "Ctrl+= from 1"
key ctrl+0
expect_scale 1 "Ctrl+0"
key ctrl+KP_Add
expect_scale 2 "Ctrl and the keypad's + from 1"
# The window stays on the usable area.
((x >= 0 && y >= 0 && x + w <= SW && y + h <= UH)) ||
  fail "the window at ($x, $y) is off the usable area"
# Still the same game: the board keeps its blue frame, now 2 x 2 blocks.
readonly CELL6_2=128x128+274+152
until_ok 5 eval '(($(shoot at2 && count_colour at2 "$CELL6_2" "$BLUE") == 128 * 128 - 116 * 116))' ||
  fail "the doubled window lost the blue frame on cell 6"

# Q and the End menu's first row: the game ends; the next start is doubled.
key q
sleep 0.3
last_key Down Return
wait_exit "$kel"
((status == 0)) || fail "the game ended with status $status"
grep -q '^scale = 2$' "$XDG_CONFIG_HOME/kel/settings.conf" ||
  fail "the size is not remembered: $(cat "$XDG_CONFIG_HOME/kel/settings.conf")"
run_kel
expect_scale 2 "the start after Ctrl+Plus"
# --scale for one run leaves what is remembered as it was.
last_key q
wait_exit "$kel"
run_kel --scale=1
expect_scale 1 "--scale=1"
last_key q
wait_exit "$kel"
grep -q '^scale = 2$' "$XDG_CONFIG_HOME/kel/settings.conf" || fail "--scale was remembered"
# Ctrl+0 is remembered as the screen's own.
run_kel
expect_scale 2 "the start after --scale=1"
key ctrl+0
expect_scale 1 "Ctrl+0"
last_key q
wait_exit "$kel"
grep -q '^scale = 0$' "$XDG_CONFIG_HOME/kel/settings.conf" || fail "Ctrl+0 is not remembered"

echo "PASS"
