#!/usr/bin/env bash
# Every figure of docs/performance.md in one run: the micro-benchmarks, then
# the real game, the bare SDL program and a peer puzzle under a private
# Xvfb: exec to first shown frame (seen by the X server), CPU while a
# picture animates and while idle (title, paused, menu open), peak memory.
# Prints the details as it goes and one line of figures at the end.
#
# usage: bench/run-all.sh BUILD_DIR      (a -DKEL_BUILD_BENCH=ON Release build)
# env:   SECONDS_CPU (20) per CPU figure, STARTS (15) per start-up figure,
#        PEER (/usr/games/sgt-fifteen)
# The game's figures are set beside the bare program's of the same run, as
# ratios, against the budgets of docs/performance.md.
set -u
build=$(realpath "${1:?build folder of a -DKEL_BUILD_BENCH=ON build}")
cpu_s=${SECONDS_CPU:-20}
starts=${STARTS:-15}
peer=${PEER:-/usr/games/sgt-fifteen}
kel=$build/kel
bare=$build/bench/kel-bare-sdl
lean=$build/bench/kel-bare-sdl-nocompose
first=$build/bench/kel-first-frame
for f in "$kel" "$bare" "$lean" "$first" "$build/bench/kel-bench"; do
  [[ -x $f ]] || { echo "run-all: $f is not built" >&2; exit 1; }
done
for t in Xvfb xdotool; do
  command -v $t >/dev/null || { echo "run-all: $t is missing" >&2; exit 1; }
done

work=$(mktemp -d)
bg=()
cleanup() {
  for p in "${bg[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- Micro-benchmarks (headless).
echo "== micro-benchmarks"
"$build/bench/kel-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  | tee "$work/micro.txt"
tick_ratio=$(awk '/^worst tick ratio/ {print $4}' "$work/micro.txt")
tick_whole_ratio=$(awk '/^worst whole-redraw tick ratio/ {print $5}' "$work/micro.txt")
micro() { awk -v n="$1_median" '$1 == n {print $2 " " $3}' "$work/micro.txt"; }

# --- A private X server.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
bg+=($!)
read -r -t 15 n <"$work/displayfd" || { echo "run-all: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$n SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/lib.sh"

# Exec to first frame of each program in turn, $starts times, so that the
# machine's drift falls on all alike; then "FRAME_MS MAP_MS" of each, the
# medians, one line a program.
startups() {
  local i p k out
  for ((k = 1; k <= $#; k++)); do : >"$work/starts$k"; done
  for ((i = 0; i < starts; i++)); do
    k=0
    for p in "$@"; do
      k=$((k + 1))
      out=$("$first" -t 20 "$p") || { echo "run-all: $p showed no frame" >&2; return 1; }
      echo "$out" >>"$work/starts$k"
      sleep 0.3
    done
  done
  for ((k = 1; k <= $#; k++)); do
    echo "$(sed 's/.*frame_ms=\([0-9.]*\).*/\1/' "$work/starts$k" | median)" \
      "$(sed 's/map_ms=\([0-9.]*\).*/\1/' "$work/starts$k" | median)"
  done
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# Each click plays a sound; the audio device is let go two seconds after it
# ends, and only then is the process as quiet as it will stay.
settle() { sleep 3; }

echo "== start-up: exec to first shown frame, median of $starts alternating starts (ms: frame map)"
programs=("$bare" "$lean" "$kel")
[[ -x $peer ]] && programs+=("$peer")
startups "${programs[@]}" >"$work/startups" || exit 1
{
  read -r bare_start bare_map
  read -r lean_start lean_map
  read -r kel_start kel_map
  read -r peer_start peer_map
} <"$work/startups"
peer_start=${peer_start:--}
echo "bare SDL program: $bare_start $bare_map"
echo "the same without the X compose table: $lean_start $lean_map"
echo "kel:              $kel_start $kel_map"
[[ -x $peer ]] && echo "$(basename "$peer"):     $peer_start $peer_map"

echo "== CPU over ${cpu_s} s (percent of one core, wakeups)"
read -r pid win < <(launch "$bare")
sleep 1
read -r bare_cpu bare_wk < <(cpu_over "$pid" "$cpu_s")
bare_peak=$(peak_mib "$pid")
kill "$pid"
echo "bare SDL program, 16 tiles at 20 Hz: $bare_cpu % ($bare_wk wakeups), peak $bare_peak MiB"

read -r pid win < <(launch "$kel")
sleep 1
title_peak=$(peak_mib "$pid")
echo "kel, peak memory on the title screen: $title_peak MiB"
read -r title_cpu title_wk < <(cpu_over "$pid" "$cpu_s")
echo "kel, idle on the title screen: $title_cpu % ($title_wk wakeups)"
click "$win" 43 320  # the first thumbnail: the moon picture animates
settle
read -r anim_cpu anim_wk < <(cpu_over "$pid" "$cpu_s")
echo "kel, picture 1 animating: $anim_cpu % ($anim_wk wakeups)"
click "$win" 298 22  # Start: the tiles are dealt and the clock runs
click "$win" 329 150 # Pause
settle
read -r pause_cpu pause_wk < <(cpu_over "$pid" "$cpu_s")
echo "kel, paused: $pause_cpu % ($pause_wk wakeups)"
click "$win" 329 150 # Pause again: play on
click "$win" 340 59  # End: the menu opens over the board
settle
read -r menu_cpu menu_wk < <(cpu_over "$pid" "$cpu_s")
echo "kel, End menu open: $menu_cpu % ($menu_wk wakeups)"
kel_peak=$(peak_mib "$pid")
echo "kel, peak memory over the session: $kel_peak MiB"
click "$win" 49 82   # quit without saving
for ((i = 0; i < 50; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "run-all: kel did not quit from its menu" >&2; kill "$pid"; }

# The bare program once more, after the game: the machine's pace drifts,
# and the game is held to the mean of the runs before and after it.
read -r pid win < <(launch "$bare")
sleep 1
read -r bare_cpu2 bare_wk2 < <(cpu_over "$pid" "$cpu_s")
kill "$pid"
echo "bare SDL program, again: $bare_cpu2 % ($bare_wk2 wakeups)"
bare_cpu=$(awk -v a="$bare_cpu" -v b="$bare_cpu2" 'BEGIN {printf "%.3f", (a + b) / 2}')
bare_wk=$(((bare_wk + bare_wk2) / 2))

peer_cpu=- peer_peak=-
if [[ -x $peer ]]; then
  read -r pid win < <(launch "$peer")
  sleep 1
  read -r peer_cpu peer_wk < <(cpu_over "$pid" "$cpu_s")
  peer_peak=$(peak_mib "$pid")
  kill "$pid"
  echo "$(basename "$peer"), idle: $peer_cpu % ($peer_wk wakeups), peak $peer_peak MiB"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
echo "== figures"
echo "tick/memcpy worst ${tick_ratio}, redrawn whole ${tick_whole_ratio} (budget 1.5x)" \
  "| closing $(micro closing_64_frames) | show_clear $(micro show_clear)" \
  "| saveload $(micro saveload_round_trip) | deal $(micro deal)"
echo "against the bare program: start $(ratio "$kel_start" "$bare_start")x (${kel_start} vs ${bare_start} ms, budget 1.2x;" \
  "$(ratio "$kel_start" "$lean_start")x against it without the compose table, ${lean_start} ms)" \
  "| animating $(ratio "$anim_cpu" "$bare_cpu")x (${anim_cpu}% vs ${bare_cpu}%, budget 0.7x; ${anim_wk} vs ${bare_wk} wakeups)" \
  "| peak on the title $(ratio "$title_peak" "$bare_peak")x (${title_peak} vs ${bare_peak} MiB, budget 14 MiB)" \
  "| idle title ${title_cpu}%/${title_wk} paused ${pause_cpu}%/${pause_wk} menu ${menu_cpu}%/${menu_wk} (budget 0.0%/0)" \
  "| peak over the session ${kel_peak} MiB | peer: start ${peer_start} ms, peak ${peer_peak} MiB"
