#!/usr/bin/env bash
# A start right after a quit: Q on the start screen (whose End press plays
# its sound), then a new start within 100 ms, twenty times over. Every time
# the new copy's window opens, and every copy that quit ends with status 0.
# The sound goes through a private PulseAudio where one can run, so the
# quitting copy still has a sound playing out when the next one starts.
#
# usage: restart_test.sh KEL
set -u
kel_src=${1:?path to kel}
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$work/game"
cp "$kel_src" "$work/game/kel"
if start_pulseaudio; then
  export SDL_AUDIODRIVER=pulseaudio
else
  echo "NOTE: $sound_why: the dummy sound driver plays instead" >&2
fi

# The mapped window of process $1, in $win $w $h $x $y.
window_of() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Puzzle"/ {print $1}'); do
    [[ $(xprop -id "$id" _NET_WM_PID 2>/dev/null) == *" = $1" ]] || continue
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    win=$id
    read -r w h x y < <(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2}
      /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print w, h, x, y}')
    return 0
  done
  return 1
}

n=0
start_kel() {
  n=$((n + 1))
  "$work/game/kel" >"$work/kel$n.log" 2>&1 &
  kel=$!
  bg+=($kel)
}
start_kel
until_ok 10 window_of "$kel" || fail "the first start did not open its window"
slowest=0
for ((round = 1; round <= 20; round++)); do
  old=$kel
  # Bare X gives the keyboard to the window under the pointer.
  xdotool mousemove $((x + 190)) $((y + 150))
  t=$EPOCHREALTIME
  xdotool key q
  start_kel
  gap=$(ms_since "$t")
  ((gap > slowest)) && slowest=$gap
  until_ok 10 window_of "$kel" ||
    fail "round $round: the start $gap ms after the quit did not open a window$(ended "$kel" && echo ' (it exited)')"
  wait_exit "$old" 10
  ((status == 0)) || fail "round $round: the copy that quit ended with status $status"
done
echo "PASS: 20 starts right after a quit opened their window (at most $slowest ms after the Q)"
