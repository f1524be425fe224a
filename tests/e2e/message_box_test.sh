#!/usr/bin/env bash
# The damaged-save message box in the real window. It is drawn by the game
# over its own window: the window, box and all, is pixel for pixel what the
# headless driver draws (so the box is in the middle and the game painted
# beneath it), also after another window has lain over it; no child process
# runs; OK goes by a click, by Return and by keypad Enter; SIGTERM ends the
# game at once with the box up, and the next start opens a window. The
# later runs are under a window manager.
#
# usage: message_box_test.sh KEL KEL_SCRIPT
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}
source "$(dirname "$0")/lib.sh"
start_xvfb

mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
# A saved game with one scrambled character made a letter: a damaged save.
printf '%s\n' start 'click 43 320' 'click 298 22' 'wait 1500' 'click 342 59' 'click 40 97' |
  "$kel_script" --dir "$work/ref" >/dev/null || fail "kel-script could not save a game"
printf 'A' | dd of="$work/ref/save.dat" bs=1 seek=12 conv=notrunc 2>/dev/null
cp "$work/ref/save.dat" "$work/bad.dat"

# The same steps headless, the box kept up: the pictures to match, and
# where OK is.
readonly LOAD='298 89' CONTINUE='29 77'
out=$(printf '%s\n' 'messagebox 1' start "click $LOAD" "click $CONTINUE" messages box \
  "shot $work/box-ref.png" 'key return' "shot $work/after-ref.png" | "$kel_script" --dir "$work/ref") ||
  fail "kel-script could not show the box"
grep -q 'セーブデータが壊れてます。' <<<"$out" || fail "the save is not reported damaged: $out"
read -r okx oky < <(sed -n 2p <<<"$out" | sed -E 's/.*"Button":\{"Left":([0-9]+),"Top":([0-9]+),"Width":([0-9]+),"Height":([0-9]+).*/\1 \2 \3 \4/' |
  awk '{print $1 + int($3 / 2), $2 + int($4 / 2)}')
[[ -n ${okx:-} ]] || fail "no OK button in: $out"

children() {  # of process $1, from /proc (no procps needed)
  local p
  for p in /proc/[0-9]*; do
    [[ $(sed -E 's/.*\) //' "$p/stat" 2>/dev/null | cut -d' ' -f2) == "$1" ]] && echo "${p#/proc/}"
  done
}
# Processes running the game's binary.
running_game() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(tr '\0' ' ' 2>/dev/null <"$p/cmdline") == "$work/game/kel"* ]] && echo "${p#/proc/}"
  done
}
at() { xdotool mousemove $((x + $1)) $((y + $2)); }
# Starts a copy on the damaged save and opens the box; its pid in $kel.
open_box() {
  cp "$work/bad.dat" "$work/game/save.dat"
  "$work/game/kel" >"$work/kel-$1.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 30 find_window || fail "$1: no window"
  sleep 0.3
  at ${LOAD% *} ${LOAD#* }; xdotool click 1; sleep 0.3
  at ${CONTINUE% *} ${CONTINUE#* }; xdotool click 1
  until_ok 5 same_as box-ref "$1-box" || fail "$1: the window with its box is not as drawn headless ($(ae "$work/$1-box.png" "$work/box-ref.png") pixels differ)"
}
same_as() { shoot "$2" && [[ $(ae "$work/$2.png" "$work/$1.png") == 0 ]]; }
exits_within() {  # $1 seconds; the status in $status
  local deadline=$(($(now_ms) + $1 * 1000))
  while kill -0 "$kel" 2>/dev/null; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
  wait "$kel"
  status=$?
}

# --- No window manager: a click on OK.
open_box click
[[ -z $(children "$kel") ]] || fail "a child process runs beside the game: $(children "$kel")"
# Another window over the box and gone again: the game paints it all back.
display -geometry +$((x + 40))+$((y + 100)) -size 300x150 xc:red &
cover=$!
bg+=($cover)
until_ok 5 bash -c "xwininfo -root -tree | grep -q ImageMagick" || fail "the covering window never showed"
sleep 0.3
kill "$cover"
until_ok 5 same_as box-ref click-uncovered || fail "not painted again after a window lay over it ($(ae "$work/click-uncovered.png" "$work/box-ref.png") pixels differ)"
at "$okx" "$oky"; xdotool click 1
until_ok 5 same_as after-ref click-after || fail "a click on OK did not close the box"
kill -0 "$kel" 2>/dev/null || fail "the game ended"
at 342 59; xdotool click 1  # End, while choosing: quits
exits_within 5 || fail "End did not quit"

# --- Return.
open_box return
xdotool key Return
until_ok 5 same_as after-ref return-after || fail "Return did not close the box"
kill -TERM "$kel"; exits_within 5 || fail "SIGTERM did not end the game"

# --- Under a window manager: keypad Enter, then SIGTERM with the box up.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
bg+=($!)
until_ok 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || fail "openbox did not start"
open_box kp-enter
xdotool key KP_Enter
until_ok 5 same_as after-ref kp-enter-after || fail "keypad Enter did not close the box"
kill -TERM "$kel"; exits_within 5 || fail "SIGTERM did not end the game"

open_box term
kill -TERM "$kel"
exits_within 3 || fail "SIGTERM with the box up did not end the game"
((status == 0)) || fail "ended with status $status"
[[ -z $(running_game) ]] || fail "something of the game is left: $(running_game)"
# The lock went with it: the next start opens its window.
"$work/game/kel" >"$work/kel-next.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 30 find_window || fail "the next start opened no window"
kill -TERM "$kel"; exits_within 5 || fail "SIGTERM did not end the next game"
echo "PASS: message_box"
