#!/usr/bin/env bash
# The real game under another window manager (icewm or fluxbox) on a private
# X server: a drag by the brick frame (the window manager's own move) puts
# the window exactly where the pointer took it, also after the window
# manager moved it (wmctrl); a click on the frame leaves the window where it
# was; closing it by the window manager's own key (Alt+F4), again and
# again, ends it with status 0 (the late X errors of a window closing under
# fluxbox once ended it with status 1).
#
# usage: wm_test.sh KEL icewm|fluxbox
set -u
kel_src=${1:?path to kel}
wm=${2:?window manager}
source "$(dirname "$0")/lib.sh"
command -v "$wm" >/dev/null || { echo "SKIP: $wm is not installed" && exit 77; }
start_xvfb
start_wm "$wm"
mkdir "$work/game"
cp "$kel_src" "$work/game/kel"

n=0
start_kel() {
  n=$((n + 1))
  "$work/game/kel" >"$work/kel$n.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 10 find_window || fail "start $n: the window never mapped"
  # Managed: the window manager has taken it in; and active, as a window
  # the player has just started is (asked for, in case the window manager
  # is slow to give it on a busy machine).
  managed() { xprop -id "$win" WM_STATE 2>/dev/null | grep -q Normal; }
  until_ok 10 managed || fail "start $n: $wm did not take the window in"
  timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null
}

start_kel
x0=$x y0=$y
echo "mapped at ($x0, $y0) under $wm"
frame_drag 20 10
expect_at $((x0 + 20)) $((y0 + 10)) "a drag by (20, 10)"
frame_drag -7 33
expect_at $((x0 + 13)) $((y0 + 43)) "a drag by (-7, 33)"

# A click on the frame, held as briefly as a quick hand does: the pointer's
# later travels leave the window alone.
bx=$x by=$y
xdotool mousemove $((x + 370)) $((y + 300)) mousedown 1
sleep 0.06
xdotool mouseup 1
for p in "300 150" "200 100" "100 100"; do
  set -- $p
  xdotool mousemove $((bx + $1)) $((by + $2))
  sleep 0.05
done
sleep 0.3
expect_at "$bx" "$by" "a click on the frame and the pointer moved on"
frame_drag 5 5
expect_at $((bx + 5)) $((by + 5)) "a drag after a click on the frame"

wmctrl -i -r "$win" -e 0,200,150,-1,-1 || fail "wmctrl could not move the window"
moved_by_wm() { find_window && ((x != bx + 5 || y != by + 5)); }
until_ok 5 moved_by_wm || fail "wmctrl did not move the window"
mx=$x my=$y
frame_drag 3 3
expect_at $((mx + 3)) $((my + 3)) "a drag by (3, 3) after the window manager's move"

# Closed by the window manager's key, round after round.
for ((round = 1; round <= 8; round++)); do
  ((round == 1)) || start_kel
  xdotool mousemove $((x + 190)) $((y + 150)) click 1
  sleep 0.2
  xdotool key alt+F4
  wait_exit "$kel" 10
  ((status == 0)) || fail "round $round: Alt+F4 ended the game with status $status"
done
echo "PASS: $wm"
