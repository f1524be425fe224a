# What the real-window tests share: a scratch folder cleaned up at exit with
# every background process, the game's settings kept in it, failing with the
# game's logs, waiting for a condition or for a process to end, a private X
# server and a window manager on it, and finding and photographing the
# window.
# Sourced; the script sets `set -u` itself.

work=$(mktemp -d)
bg=()
# The game's settings (the sound, the window's size) are the test's own,
# never the machine's.
export XDG_CONFIG_HOME=$work/config
cleanup() {
  for p in "${bg[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Fails the test, showing what the game printed ($work/kel*.log).
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/kel*.log; do [[ -s $f ]] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
ms_since() { echo $(((${EPOCHREALTIME/./} - ${1/./}) / 1000)); }
# Runs "$@" until it succeeds, for at most $1 seconds.
until_ok() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.1
  done
}
wakeups() { cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
# Fails unless process $1 stays asleep for $2 seconds; $3 says where it was.
stays_asleep() {
  local a b
  a=$(wakeups "$1")
  sleep "$2"
  b=$(wakeups "$1")
  ((a == b)) || fail "$3 woke up $((b - a)) times in $2 s"
}

# A private X server (arguments: its screen, by default 1280x1024 at 24
# bits); it finds a free display number itself and tells us which. The game
# gets the X11 video driver, no sound card, and a lock and socket of its own
# apart from any copy the developer is running (its settings are the
# scratch folder's, above). $XVFB_EXTRA adds arguments: a test run again on
# a server without an extension.
start_xvfb() {
  (($#)) || set -- -screen 0 1280x1024x24
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 "$@" ${XVFB_EXTRA:-} -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
  bg+=($!)
  read -r -t 15 n <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$n SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work/run
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# The game's window, once it is mapped: its id, size and place in
# $win $w $h $x $y.
win=
find_window() {
  local line
  line=$(xwininfo -root -tree 2>/dev/null | grep '"Puzzle"') || return 1
  win=$(awk '{print $1}' <<<"$line")
  xwininfo -id "$win" | grep -q 'Map State: IsViewable' || return 1
  read -r w h x y < <(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2}
    /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print w, h, x, y}')
}

# Whether the window is at ($1, $2) now; waiting a moment for it to get
# there, or failing with $3 and where it is.
at() { find_window && [[ $x == "$1" && $y == "$2" ]]; }
expect_at() { until_ok 5 at "$1" "$2" || fail "$3: the window is at ($x, $y), not ($1, $2)"; }

# Drags the window found last ($x $y) by its brick frame at window pixel
# ($3, $4), by default (3, 200), by ($1, $2) screen pixels in steps of at
# most ${5:-5} each way.
frame_drag() {
  local dx=$1 dy=$2 gx=${3:-3} gy=${4:-200} most=${5:-5} sx sy
  xdotool mousemove $((x + gx)) $((y + gy)) mousedown 1
  # The window manager's own move follows the pointer once it has taken it,
  # a moment after the press (longer for a game slowed by the sanitizers on
  # a busy machine); a hand holds still that long before it moves.
  sleep 0.25
  while ((dx != 0 || dy != 0)); do
    sx=$((dx > most ? most : dx < -most ? -most : dx))
    sy=$((dy > most ? most : dy < -most ? -most : dy))
    xdotool mousemove_relative -- "$sx" "$sy"
    dx=$((dx - sx)) dy=$((dy - sy))
  done
  xdotool mouseup 1
}

# The window as it is on the screen, in $work/$1.png.
shoot() {
  import -window root "$work/root.png" 2>/dev/null &&
    convert "$work/root.png" -crop "${w}x${h}+$x+$y" +repage "$work/$1.png"
}

# A real window manager ($1: openbox, the default, icewm or fluxbox) on the
# private X server, with its stock settings in a home of its own; returns
# once it manages the screen.
start_wm() {
  local wm=${1:-openbox}
  mkdir -p "$work/wm-config"
  case $wm in
    openbox) set -- openbox --sm-disable ;;
    icewm) set -- icewm ;;
    fluxbox) set -- fluxbox ;;
    *) fail "no such window manager: $wm" ;;
  esac
  HOME=$work/wm-config XDG_CONFIG_HOME=$work/wm-config XDG_CACHE_HOME=$work/wm-config "$@" >"$work/$wm.log" 2>&1 &
  bg+=($!)
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  until_ok 15 wm_up || fail "$wm did not start: $(cat "$work/$wm.log")"
}

# Waits for a process to end, at most $2 seconds (default 10), killing it
# after that; its exit status in $status.
status=
ended() { [[ ! -e /proc/$1/stat ]] || [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]; }
wait_exit() {
  until_ok "${2:-10}" ended "$1" || kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  status=$?
}

# Pixels that differ between two pictures, or within a region (WxH+X+Y) of
# two shots in $work.
ae() { compare -metric AE "$1" "$2" null: 2>&1; }
region_ae() {
  convert "$work/$1.png" -crop "$3" +repage "$work/a.png" &&
    convert "$work/$2.png" -crop "$3" +repage "$work/b.png" && ae "$work/a.png" "$work/b.png"
}
# How many pixels of region $2 of shot $1 have colour $3.
count_colour() {
  convert "$work/$1.png" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]' info:
}
# The number of distinct colours in region $2 of shot $1.
colours() { convert "$work/$1.png" -crop "$2" +repage -format '%k' info:; }

# A D-Bus session bus of the test's own, as dbus-run-session would give.
start_dbus() {
  [[ -n ${kel_bus:-} ]] && return 0
  kel_bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>"$work/dbus.log") ||
    return 1
  bg+=($(sed -n 2p <<<"$kel_bus"))
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$kel_bus")
}

# A sound server of the test's own, in folders of its own, as whoever runs
# the test (root in CI runs it as an ordinary per-user server, told so by
# its own home and runtime folder); pactl and parec reach it, and so does
# the game. Its one sink, the default, is a null sink "kel" at 22050 Hz,
# heard through its monitor "kel.monitor". On failure, returns 1 with the
# reason in $sound_why.
sound_why=
null_sink() {
  pactl load-module module-null-sink sink_name=kel rate=22050 channels=1 format=s16le >/dev/null &&
    pactl set-default-sink kel || { sound_why="no null sink" && return 1; }
}
start_pulseaudio() {
  if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
    sound_why="pulseaudio or parec is missing"
    return 1
  fi
  mkdir -m 700 "$work/pulse-home" "$work/pulse-run"
  local sock=$work/pulse-run/native
  HOME=$work/pulse-home XDG_RUNTIME_DIR=$work/pulse-run \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes --log-target=stderr \
    --load="module-native-protocol-unix socket=$sock auth-anonymous=1" >"$work/pulse.log" 2>&1 &
  bg+=($!)
  export PULSE_SERVER=unix:$sock
  if ! until_ok 10 pactl info >/dev/null 2>&1; then
    sound_why="no sound server could run here ($(tail -1 "$work/pulse.log"))"
    unset PULSE_SERVER
    return 1
  fi
  null_sink
}

# PipeWire as a desktop runs it: the daemon, its session manager
# (wireplumber) and its PulseAudio server (pipewire-pulse), on a private
# D-Bus session; the game's runtime folder is theirs.
start_pipewire() {
  local p
  for p in pipewire wireplumber pipewire-pulse dbus-daemon pactl parec; do
    command -v $p >/dev/null || { sound_why="$p is missing" && return 1; }
  done
  mkdir -m 700 -p "$work/pw-home" "$XDG_RUNTIME_DIR"
  start_dbus || { sound_why="no D-Bus session ($(tail -1 "$work/dbus.log"))" && return 1; }
  export HOME=$work/pw-home
  unset PULSE_SERVER PIPEWIRE_REMOTE
  pipewire >"$work/pipewire.log" 2>&1 &
  bg+=($!)
  until_ok 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" ||
    { sound_why="pipewire did not start ($(tail -1 "$work/pipewire.log"))" && return 1; }
  wireplumber >"$work/wireplumber.log" 2>&1 &
  bg+=($!)
  # Started while the daemon and its session manager still settle, it may
  # give up at once ("failed to create context"); a second start is the
  # desktop's own answer (its service restarts).
  local try pp
  for try in 1 2 3; do
    pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
    pp=$!
    bg+=($pp)
    answers() { pactl info >/dev/null 2>&1 || ! kill -0 "$pp" 2>/dev/null; }
    until_ok 10 answers && pactl info >/dev/null 2>&1 && break
    kill -0 "$pp" 2>/dev/null && break
    sleep 0.5
  done
  pactl info >/dev/null 2>&1 ||
    { sound_why="pipewire-pulse did not answer ($(tail -1 "$work/pipewire-pulse.log"))" && return 1; }
  null_sink
}
