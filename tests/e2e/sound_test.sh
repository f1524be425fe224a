#!/usr/bin/env bash
# The four sounds through a real sound server: a private PulseAudio with a
# null sink, recorded from its monitor with parec, while the real game plays
# a thumbnail click (54), Start (55), a right click (56), End (55) and the
# menu's quit (57), after which the game ends. Each must be heard whole at
# its moment, the last one too: the exit lets it play out. Where no server
# can run the test says so and SDL's disk driver stands in (set
# KEL_SOUND_DRIVER=disk to take that path anyway).
#
# With KEL_SOUND_AT_ONCE=1 the first click comes as soon as the window is
# mapped: the first sound after the start must be heard whole too, and no
# later after its click than one device buffer more than the latest of the
# others (whose device is open by then; the clicks' own delivery varies).
#
# usage: sound_test.sh KEL SOUND_CHECK SOUNDS_DIR
set -u
kel_src=${1:?path to kel}
check=${2:?path to kel-sound-check}
sounds=${3:?folder of the WAVE files}
source "$(dirname "$0")/lib.sh"
start_xvfb
readonly RATE=22050

mkdir "$work/game"
cp "$kel_src" "$work/game/kel"

# A server of its own, as whoever runs the test (root in CI runs it as an
# ordinary per-user server, told so by its own home and runtime folder).
driver=${KEL_SOUND_DRIVER:-pulseaudio}
if [[ $driver == pulseaudio ]]; then
  if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
    echo "NOTE: pulseaudio or parec is missing: SDL's disk driver stands in" >&2
    driver=disk
  else
    mkdir -m 700 "$work/pulse-home" "$work/pulse-run"
    sock=$work/pulse-run/native
    HOME=$work/pulse-home XDG_RUNTIME_DIR=$work/pulse-run \
      pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes --log-target=stderr \
      --load="module-null-sink sink_name=kel rate=$RATE channels=1 format=u8" \
      --load="module-native-protocol-unix socket=$sock auth-anonymous=1" >"$work/pulse.log" 2>&1 &
    bg+=($!)
    export PULSE_SERVER=unix:$sock
    if ! until_ok 10 pactl info >/dev/null 2>&1; then
      echo "NOTE: no sound server could run here ($(tail -1 "$work/pulse.log")): SDL's disk driver stands in" >&2
      driver=disk
      unset PULSE_SERVER
    fi
  fi
fi

if [[ $driver == pulseaudio ]]; then
  parec -d kel.monitor --format=u8 --rate=$RATE --channels=1 --raw --latency-msec=10 >"$work/rec.raw" &
  rec=$!
  bg+=($rec)
  # The recording has begun once samples come in: its first is then.
  until_ok 5 test -s "$work/rec.raw" || fail "parec records nothing"
  t0=$(($(now_ms) - $(stat -c %s "$work/rec.raw") * 1000 / RATE))
  export SDL_AUDIODRIVER=pulseaudio
else
  # The device writes what it plays to the file, in real time, from the
  # moment it opens: the first sound.
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/rec.raw
fi

"$work/game/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 30 find_window || fail "no window"
at_once=${KEL_SOUND_AT_ONCE:-0}
((at_once)) || sleep 0.5
moments=()
# Presses the button $3 at ($1, $2), notes the moment of sound $4, and
# waits $5 s (0.6) for it to end.
press() {
  xdotool mousemove $((x + $1)) $((y + $2))
  sleep 0.1
  local t
  t=$(now_ms)
  xdotool click "$3"
  moments+=("$t:$sounds/$4.wav")
  sleep "${5:-0.6}"
}
press 43 320 1 54   # a thumbnail
press 298 22 1 55   # Start: the press sounds
press 100 100 3 56  # a right click on the board
press 342 59 1 55   # End
press 40 77 1 57 0  # the first item: quit
quit=${moments[-1]%%:*}
for _ in $(seq 300); do kill -0 "$kel" 2>/dev/null || break; sleep 0.005; done
kill -0 "$kel" 2>/dev/null && fail "the game did not end after quit"
wait "$kel" || fail "the game ended with status $?"
ended=$(($(now_ms) - quit))
((ended < 1500)) || fail "the exit took $ended ms"
sleep 0.4
[[ $driver == pulseaudio ]] && kill "$rec"
sleep 0.1
[[ -s $work/rec.raw ]] || fail "nothing was recorded"

# The moments as offsets into the recording.
[[ $driver == disk ]] && t0=${moments[0]%%:*}
args=()
for m in "${moments[@]}"; do args+=("$((${m%%:*} - t0)):${m#*:}"); done
"$check" "$work/rec.raw" $RATE "${args[@]}" >"$work/check.txt" || { cat "$work/check.txt" >&2; fail "a sound was not heard whole ($driver)"; }
cat "$work/check.txt"
if ((at_once)); then
  # How late each was heard after its click: the first opened the device.
  late() { grep ' ms: found at ' "$work/check.txt" | sed -n "$1p" | sed 's/.*(\([-+][0-9.]*\) ms).*/\1/'; }
  first=$(late 1) others=$(for i in 2 3 4 5; do late $i; done | sort -g | tail -1)
  awk -v a="$first" -v b="$others" -v buf=$((512 * 1000 / RATE)) 'BEGIN {exit !(a <= b + buf)}' ||
    fail "the first sound came $first ms after its click, the others at most $others ms after theirs"
fi
echo "PASS: sound ($driver; the game ended $ended ms after the quit)"
