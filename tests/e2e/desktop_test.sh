#!/usr/bin/env bash
# The real game under a real window manager (openbox) on a private X server:
# after the window manager moves the window (wmctrl, a keyboard move,
# Alt+drag) the next drag by the frame keeps the grabbed point under the
# pointer; a press on a disabled control slid onto the frame moves nothing;
# a minimised window comes back, raised and focused, on a second start; a
# chord on Load opens its menu once and the menu still answers; SIGTERM,
# SIGINT and SIGHUP each end the game with status 0 through its exit step.
#
# usage: desktop_test.sh KEL KEL_SCRIPT KEL_WM_KEYMOVE
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}
wm_keymove=${3:?path to kel-wm-keymove}

source "$(dirname "$0")/lib.sh"
start_xvfb
start_wm

# A copy of its own with a saved game beside it, so Load is offered.
mkdir "$work/game" "$work/ref"
cp "$kel_src" "$work/game/kel"
printf '%s\n' 'seed 3' start 'click 43 320' 'click 298 22' 'wait 1500' 'click 340 59' 'click 49 102' |
  "$kel_script" --dir "$work/game" >/dev/null || fail "kel-script could not make a saved game"
cp "$work/game/save.dat" "$work/ref/"
# What the board shows at start and with the Load menu open, as the
# headless game draws them from the same records.
printf 'start\nshot %s\nclick 298 89\nshot %s\n' "$work/start.png" "$work/loadmenu.png" |
  "$kel_script" --dir "$work/ref" >/dev/null || fail "kel-script could not draw the references"

n=0
start_kel() {
  n=$((n + 1))
  # Started from a script, SIGINT would be ignored from the start.
  env --default-signal=INT "$work/game/kel" >"$work/kel$n.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 30 find_window || fail "start $n: the window never mapped"
}
board() { shoot "$1" && convert "$work/$1.png" -crop 256x256+9+12 +repage "$work/$1-board.png"; }
ref_board() { convert "$work/$1.png" -crop 256x256+9+12 +repage "$work/$1-board.png"; }
same_board() { board "$1" && [[ $(compare -metric AE "$work/$1-board.png" "$work/$2-board.png" null: 2>&1) == 0 ]]; }
ref_board start
ref_board loadmenu

start_kel
x0=$x y0=$y
echo "mapped at ($x0, $y0) under openbox"

# --- Dragged once by the frame, then moved by the window manager: the next
# drag starts from where the window manager put it.
frame_drag 20 10
expect_at $((x0 + 20)) $((y0 + 10)) "a drag by (20, 10)"
wmctrl -i -r "$win" -e 0,200,150,-1,-1 || fail "wmctrl could not move the window"
expect_at 200 150 "wmctrl -e 0,200,150"
frame_drag 3 3
expect_at 203 153 "a drag by (3, 3) after the window manager's move"
frame_drag 30 -20
expect_at 233 133 "a longer drag after it"

# --- A keyboard move (as from the window menu): the arrow keys move it,
# Return ends the move.
"$wm_keymove" "$win" || fail "could not start a keyboard move"
xdotool key Right Right Right Down Down Return
moved_by_keys() { find_window && ((x > 233 && y > 133)); }
until_ok 5 moved_by_keys || fail "a keyboard move did not move the window (at ($x, $y))"
kx=$x ky=$y
echo "a keyboard move put it at ($kx, $ky)"
frame_drag 3 3
expect_at $((kx + 3)) $((ky + 3)) "a drag by (3, 3) after a keyboard move"

# --- Alt+drag moves the window through the window manager; the game's own
# drag then goes on from there.
xdotool mousemove $((x + 150)) $((y + 150)) keydown alt mousedown 1
for ((i = 0; i < 8; i++)); do xdotool mousemove_relative -- 10 5; done
xdotool mouseup 1 keyup alt
moved_by_wm() { find_window && ((x != kx + 3 || y != ky + 3)); }
until_ok 5 moved_by_wm || fail "Alt+drag did not move the window"
ax=$x ay=$y
echo "Alt+drag put it at ($ax, $ay)"
frame_drag 3 3
expect_at $((ax + 3)) $((ay + 3)) "a drag by (3, 3) after Alt+drag"

# --- A press swallowed by a disabled control (the board before a deal)
# then slid onto the frame moves nothing, whatever the last press on the
# skin left behind. The drag after it shows where the window was.
bx=$x by=$y
xdotool mousemove $((x + 370)) $((y + 300)) click 1
xdotool mousemove $((x + 100)) $((y + 100)) mousedown 1
for p in "60 150" "20 190" "3 200" "3 230" "6 260"; do
  set -- $p
  xdotool mousemove $((bx + $1)) $((by + $2))
done
xdotool mouseup 1
frame_drag 5 5
expect_at $((bx + 5)) $((by + 5)) "a press on the disabled board slid onto the frame"

# --- A chord on Load: left down, middle click, left up. The menu opens
# once, and its "back" item still answers.
until_ok 5 same_board start-now start || fail "the start screen is not on the board"
xdotool mousemove $((x + 298)) $((y + 89)) mousedown 1 click 2 mouseup 1
until_ok 5 same_board chord loadmenu || fail "a chord on Load did not open the Load menu"
xdotool mousemove $((x + 29)) $((y + 102)) click 1
until_ok 5 same_board back start || fail "the Load menu does not answer after a chord: the game froze"
xdotool mousemove $((x + 298)) $((y + 89)) click 1
until_ok 5 same_board again loadmenu || fail "Load does not open its menu again after a chord"
xdotool mousemove $((x + 29)) $((y + 102)) click 1
until_ok 5 same_board back2 start || fail "the Load menu's way back"

# --- Minimised, the window comes back on a second start: mapped, not
# hidden, and the active window.
iconic() { xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'Iconic'; }
# A request the window manager was not ready for is asked again.
minimise() { iconic || { xdotool windowminimize "$win" && until_ok 1 iconic; }; }
until_ok 5 minimise || fail "the window did not minimise"
timeout 5 "$work/game/kel" >"$work/kel-second.log" 2>&1
rc=$?
((rc == 0)) || fail "the second start exited with $rc"
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$'; }
back() {
  xwininfo -id "$win" | grep -q 'Map State: IsViewable' && ! iconic &&
    ! xprop -id "$win" _NET_WM_STATE | grep -q HIDDEN && (($(active) == win))
}
until_ok 5 back || fail "a second start did not bring the minimised window back (active $(active), $(xprop -id "$win" _NET_WM_STATE WM_STATE | tr '\n' ' '))"
echo "a second start brought the minimised window back"

# --- Each signal that ends a session: the exit step, then status 0, and
# the guard's socket gone with it.
for sig in TERM INT HUP; do
  [[ -S $XDG_RUNTIME_DIR/kel.sock ]] || fail "no socket while the game runs"
  kill -"$sig" "$kel"
  wait_exit "$kel" 10
  ((status == 0)) || fail "SIG$sig: exit status $status"
  [[ ! -e $XDG_RUNTIME_DIR/kel.sock ]] || fail "SIG$sig: the game did not leave through its exit step"
  [[ $sig == HUP ]] || start_kel
done

echo "PASS"
