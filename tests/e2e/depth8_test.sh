#!/usr/bin/env bash
# The real game on an 8-bit colour-mapped X screen, where SDL has no pixel
# format to draw in: the window shows the start screen of the 256-colour
# set (as the headless game draws it with `depth 8`, but for the rarest
# colours, which share the screen's few free cells), also after an expose
# and twice as large (Ctrl+Plus, then Ctrl+Minus); the picture animates after a thumbnail is chosen, and SIGTERM ends it
# with status 0.
#
# usage: depth8_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}
source "$(dirname "$0")/lib.sh"
start_xvfb -screen 0 1280x1024x8

mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
printf 'depth 8\nstart\nshot %s\n' "$work/ref8.png" | "$kel_script" --dir "$work/ref" >/dev/null ||
  fail "kel-script could not draw the 8-bit start screen"

"$work/game/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 30 find_window || fail "the window never mapped"

# Root-mean-square difference from the reference, 0 to 1.
rmse() { compare -metric RMSE "$work/$1.png" "$work/ref8.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
looks_right() {
  shoot start8 && (($(convert "$work/start8.png" -format '%k' info:) >= 64)) &&
    awk -v e="$(rmse start8)" 'BEGIN { exit !(e < 0.01) }'
}
until_ok 10 looks_right ||
  fail "the 8-bit window is not the start screen: $(convert "$work/start8.png" -format '%k' info:) colours, RMSE $(rmse start8)"
echo "start screen on 8 bits: RMSE $(rmse start8) from the headless picture"

# Unmapped and mapped again, the window loses its picture and gets it back.
xdotool windowunmap --sync "$win"
xdotool windowmap --sync "$win"
until_ok 10 looks_right || fail "after an expose the 8-bit window is not the start screen (RMSE $(rmse start8))"

# Twice as large, every pixel a 2 x 2 block of the same picture; and back.
xdotool key --window "$win" ctrl+plus
doubled() {
  find_window && ((w == 760 && h == 780)) && shoot big8 && convert "$work/big8.png" -sample 50% "$work/start8.png" &&
    awk -v e="$(rmse start8)" 'BEGIN { exit !(e < 0.01) }'
}
until_ok 10 doubled || fail "Ctrl+Plus on 8 bits: ${w}x${h}, RMSE $(rmse start8) halved"
xdotool key --window "$win" ctrl+minus
until_ok 10 eval 'find_window && ((w == 380)) && looks_right' || fail "Ctrl+Minus on 8 bits: ${w}x${h}"

xdotool mousemove $((x + 43)) $((y + 320)) click 1
shoot anim1
board_moves() {
  shoot anim2 && convert "$work/anim1.png" -crop 256x256+9+12 +repage "$work/a.png" &&
    convert "$work/anim2.png" -crop 256x256+9+12 +repage "$work/b.png" &&
    [[ $(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1) != 0 ]]
}
until_ok 10 board_moves || fail "the board does not animate on 8 bits"

kill -TERM "$kel"
wait_exit "$kel" 10
((status == 0)) || fail "SIGTERM: exit status $status"
echo "PASS"
