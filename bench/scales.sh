#!/usr/bin/env bash
# What the window's size costs: for the game at each scale (--scale 1, 2, 3)
# and, when BEFORE names another build of the game, that one at its own
# size, taken in turns in one private Xvfb of 1280 x 1200 (where 3 fits):
# exec to first shown frame (median of STARTS), CPU and wakeups while
# picture 1 animates and on the idle title screen, each over SECONDS_CPU,
# and peak memory; the bare SDL program at one to one beside them, before
# and after.
#
# usage: bench/scales.sh BUILD_DIR     (a -DKEL_BUILD_BENCH=ON Release build)
# env:   SECONDS_CPU (20), STARTS (7), ROUNDS (2), BEFORE (a kel binary)
set -u
build=$(realpath "${1:?build folder of a -DKEL_BUILD_BENCH=ON build}")
cpu_s=${SECONDS_CPU:-20}
starts=${STARTS:-7}
rounds=${ROUNDS:-2}
before=${BEFORE:-}
kel=$build/kel
bare=$build/bench/kel-bare-sdl
first=$build/bench/kel-first-frame
for f in "$kel" "$bare" "$first" ${before:+"$before"}; do
  [[ -x $f ]] || { echo "scales: $f is not built" >&2; exit 1; }
done

# A private X server and a scratch folder (settings too) as the real-window
# tests have them.
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/lib.sh"
start_xvfb -screen 0 1280x1200x24
export NO_AT_BRIDGE=1
unset GDK_SCALE

startup_ms() {
  local i
  for ((i = 0; i < starts; i++)); do
    "$first" -t 20 "$@" | sed 's/.*frame_ms=\([0-9.]*\).*/\1/'
    sleep 0.3
  done | median
}
# The game: idle on the title, then picture 1 animating (its thumbnail at
# game pixel (43, 320), n times that on the screen). Prints "label start
# idle% idle-wakeups anim% anim-wakeups peak-MiB".
game() {
  local label=$1 n=$2 pid win start idle anim peak
  shift 2
  start=$(startup_ms "$@")
  read -r pid win < <(launch "$@")
  sleep 3
  idle=$(cpu_over "$pid" "$cpu_s")
  xdotool mousemove --window "$win" $((43 * n)) $((320 * n)) click 1
  # The click's sound: its device is let go a few seconds after.
  sleep 4
  anim=$(cpu_over "$pid" "$cpu_s")
  peak=$(peak_mib "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null
  echo "$label $start $idle $anim $peak"
}
bare_cpu() {
  local pid win
  read -r pid win < <(launch "$bare")
  sleep 2
  echo "bare - - - $(cpu_over "$pid" "$cpu_s")"
  kill "$pid"
  wait "$pid" 2>/dev/null
}

echo "# what start_ms idle% idle_wakeups animating% animating_wakeups peak_MiB (over ${cpu_s} s)"
for ((r = 0; r < rounds; r++)); do
  bare_cpu
  [[ -n $before ]] && game before-1x 1 "$before"
  for s in 1 2 3; do game "kel-${s}x" "$s" "$kel" --scale "$s"; done
done
bare_cpu
