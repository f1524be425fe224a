#!/usr/bin/env bash
# The real game on a doubled-density screen (a private Xvfb at 192 dpi): the
# window is 760 x 780, centred, every game pixel a 2 x 2 block and the picture
# the same as at one to one (same fonts, same layout); it sleeps while idle;
# a drag by its frame follows the pointer to the screen pixel; a click on the first thumbnail at
# its doubled place chooses picture 1; Ctrl+Minus and Ctrl+0 go to one to
# one and back to the doubled size.
#
# usage: hidpi_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}

source "$(dirname "$0")/lib.sh"

readonly SW=1600 SH=1200
start_xvfb -dpi 192 -screen 0 ${SW}x${SH}x24
# Nothing from the desktop may decide the scale but the screen's density.
unset GDK_SCALE

# A copy of its own, so its records land here and not in the build folder.
mkdir "$work/bin"
cp "$kel_src" "$work/bin/kel"
"$work/bin/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)

until_ok 30 find_window || fail "the window never mapped"
[[ $w == 760 && $h == 780 ]] || fail "window is ${w}x${h}, not 760x780"
((x == (SW - 760) / 2 && y == (SH - 780) / 2)) || fail "window at ($x, $y), not centred"

# The start screen, once drawn, is the one-to-one picture with each pixel
# doubled: shrunk by sampling it is kel-script's frame exactly, and grown
# back it is itself (every 2 x 2 block one colour).
printf 'start\nshot %s\n' "$work/plain.png" | "$kel_script" --dir "$work" >/dev/null ||
  fail "kel-script could not draw the start screen"
same_as_plain() {
  shoot hidpi && convert "$work/hidpi.png" -sample 50% "$work/halved.png" &&
    [[ $(ae "$work/halved.png" "$work/plain.png") == 0 ]]
}
until_ok 10 same_as_plain ||
  fail "the doubled window is not the one-to-one start screen: $(ae "$work/halved.png" "$work/plain.png") differ"
convert "$work/halved.png" -sample 200% "$work/regrown.png"
blocks=$(ae "$work/hidpi.png" "$work/regrown.png")
[[ $blocks == 0 ]] || fail "$blocks pixels are not part of a 2 x 2 block: the scaling blends"

# Idle, nothing may wake the process.
stays_asleep "$kel" 2 "idle start screen"

# Dragged by its brick frame (game pixel (365, 300)), the window follows the
# pointer: 20 steps of (5, 3) screen pixels move it by (100, 60).
xdotool mousemove $((x + 730)) $((y + 600)) mousedown 1
for ((i = 0; i < 20; i++)); do xdotool mousemove_relative -- 5 3; done
xdotool mouseup 1
x0=$x y0=$y
moved() { find_window && ((x == x0 + 100 && y == y0 + 60)); }
until_ok 5 moved || fail "a drag by (100, 60) left the window at ($x, $y), from ($x0, $y0)"
# To the screen pixel, though a game pixel is two: odd drags, and the
# smallest one, move the window exactly as far.
for d in "123 -57" "1 1" "-1 0" "-37 29"; do
  read -r dx dy <<<"$d"
  x0=$x y0=$y
  frame_drag "$dx" "$dy" 730 600 7
  moved() { find_window && ((x == x0 + dx && y == y0 + dy)); }
  until_ok 5 moved || fail "a drag by ($dx, $dy) left the window at ($x, $y), from ($x0, $y0)"
done

# A click on the first thumbnail, game pixel (43, 320), is at (86, 640).
xdotool mousemove $((x + 86)) $((y + 640)) click 1
# Picture 1 chosen: its thumbnail framed in red (the second's not), and the
# moon rising on the board, a disc of yellow bigger than anything on the
# title or the other picture.
red_at() { [[ $(convert "$work/shot.png" -format "%[hex:p{$1,$2}]" info:) == FF0000* ]]; }
yellow_on_board() {
  convert "$work/shot.png" -crop 512x512+18+24 +repage -sample 50% \
    -fx '(r>0.7 && g>0.6 && b<0.6) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}
chosen() {
  shoot shot && red_at 22 640 && ! red_at 158 640 && (($(yellow_on_board) > 3000))
}
until_ok 20 chosen || fail "no moon on the board after a click on the first thumbnail" \
  "(yellow pixels: $(yellow_on_board))"
# And the board goes on moving.
cp "$work/shot.png" "$work/first.png"
convert "$work/first.png" -crop 512x512+18+24 +repage "$work/board1.png"
board_moves() {
  shoot shot && convert "$work/shot.png" -crop 512x512+18+24 +repage "$work/board2.png" &&
    [[ $(ae "$work/board1.png" "$work/board2.png") != 0 ]]
}
until_ok 10 board_moves || fail "the board does not animate"

# Doubled is this screen's own size: Ctrl+Minus shows the window one to one,
# Ctrl+0 doubles it again.
sized() { find_window && ((w == $1 && h == $2)); }
xdotool key --window "$win" ctrl+minus
until_ok 5 sized 380 390 || fail "Ctrl+Minus left the window ${w}x${h}"
xdotool key --window "$win" ctrl+0
until_ok 5 sized 760 780 || fail "Ctrl+0 left the window ${w}x${h}, not the screen's own 760x780"

echo "PASS"
