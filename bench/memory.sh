#!/usr/bin/env bash
# Memory over long sessions (docs/performance.md):
#  1. virtual play in kel-script: a picture dealt and the clock running for
#     1 hour and for 10 hours of game time; the peak resident set of each
#     run (/usr/bin/time -v) and their difference;
#  2. the real game animating in a private Xvfb for MINUTES minutes (10),
#     the clock running: the resident set (VmRSS) every 10 s, and how far it
#     rose after the first minute.
#
# usage: bench/memory.sh BUILD_DIR [MINUTES]
set -u
build=$(realpath "${1:?build folder holding kel and kel-script}")
minutes=${2:-10}
[[ -x $build/kel && -x $build/kel-script ]] || { echo "memory: kel or kel-script is not built in $build" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "memory: /usr/bin/time is missing (Debian's time)" >&2; exit 1; }

# The real-window tests' set-up: scratch folder, cleanup, a private X server.
source "$(dirname "$0")/../tests/e2e/lib.sh"

# --- 1. Virtual hours.
peak_kib() {  # peak RSS of kel-script playing $1 ms after the deal
  mkdir -p "$work/v$1"
  printf '%s\n' start 'click 43 320' 'click 298 22' "wait $1" state >"$work/v$1.ks"
  /usr/bin/time -v "$build/kel-script" --dir "$work/v$1" "$work/v$1.ks" >"$work/v$1.out" 2>"$work/v$1.time" ||
    { echo "memory: kel-script failed" >&2; cat "$work/v$1.time" >&2; exit 1; }
  awk '/Maximum resident set size/ {print $6}' "$work/v$1.time"
}
one=$(peak_kib 3600000)
ten=$(peak_kib 36000000)
clock=$(grep -o '"LblTime":\["[^"]*"' "$work/v36000000.out" | sed 's/.*\["//;s/"$//')
diff_kib=$((ten - one))
echo "virtual: peak RSS after 1 h ${one} KiB, after 10 h ${ten} KiB (clock ${clock}): difference ${diff_kib} KiB"

# --- 2. The real window, animating.
start_xvfb
mkdir "$work/game"
cp "$build/kel" "$work/game/kel"
"$work/game/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 10 find_window || fail "no window"
sleep 0.5
xdotool mousemove --window "$win" 43 320 click 1
sleep 0.5
xdotool mousemove --window "$win" 298 22 click 1  # deal: the clock runs too
rss() { awk '/^VmRSS/ {print $2}' "/proc/$kel/status"; }
samples=()
for ((s = 0; s <= minutes * 60; s += 10)); do
  kill -0 "$kel" 2>/dev/null || { echo "memory: the game ended" >&2; exit 1; }
  samples+=("$s:$(rss)")
  ((s < minutes * 60)) && sleep 10
done
at_minute=
max_after=0
for p in "${samples[@]}"; do
  t=${p%%:*} v=${p#*:}
  ((t == 60)) && at_minute=$v
  ((t >= 60 && v > max_after)) && max_after=$v
done
last=${samples[-1]#*:}
echo "real: VmRSS every 10 s (s:KiB): ${samples[*]}"
echo "real: ${minutes} min animating: ${at_minute} KiB at 1 min, at most ${max_after} KiB after it, ${last} KiB at the end: rose $((max_after - at_minute)) KiB after the first minute"
printf 'memory: virtual 1 h %d KiB, 10 h %d KiB (%+d KiB, budget < 1024) | real %d min: %+d KiB after the first minute (budget 0)\n' \
  "$one" "$ten" "$diff_kib" "$minutes" $((max_after - at_minute))
