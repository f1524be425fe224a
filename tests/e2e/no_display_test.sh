#!/usr/bin/env bash
# Nowhere to show the window: no display, a display that is not there, a
# video driver that draws into memory only.
# Each start prints one line on stderr naming the problem, exits 1 at once
# and leaves the one-copy guard free, so a start on a real display then
# works.
#
# usage: no_display_test.sh KEL
set -u
kel_bin=${1:?path to kel}
source "$(dirname "$0")/lib.sh"

# A session bus of our own that is not there: with none named, libdbus
# would start one through dbus-launch, as the machine's own setup allows;
# the refusals must not hang on the machine's session or network.
export XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/game"
cp "$kel_bin" "$work/game/kel"

# Runs the game with "$@" as its environment changes; it must refuse.
refused() {
  local what=$1
  shift
  env "$@" timeout 30 "$work/game/kel" >"$work/out" 2>"$work/err"
  local rc=$?
  ((rc == 1)) || fail "$what: exit status $rc, not 1 ($(cat "$work/err"))"
  [[ ! -s $work/out ]] || fail "$what: printed on stdout: $(cat "$work/out")"
  (($(wc -l <"$work/err") == 1)) || fail "$what: not one line on stderr: $(cat "$work/err")"
  grep -q '^kel: cannot open a window: ' "$work/err" || fail "$what: $(cat "$work/err")"
  # The guard is free again: no socket, and the lock can be taken.
  [[ ! -e $XDG_RUNTIME_DIR/kel.sock ]] || fail "$what: left its socket behind"
  [[ ! -e $XDG_RUNTIME_DIR/kel.lock ]] || flock -n "$XDG_RUNTIME_DIR/kel.lock" true ||
    fail "$what: still holds the lock"
  echo "$what: $(cat "$work/err")"
}

refused "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
grep -q 'no display$' "$work/err" || fail "no DISPLAY: the message does not say so"
# By its socket: a display number alone falls back to TCP on this host,
# which a closed sandbox may leave unanswered.
refused "a display that is not there" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=unix:4097
refused "the offscreen driver" -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen DISPLAY=:4097
refused "the dummy driver" -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy DISPLAY=:4097

# The guard was never kept: a start on a real display shows the window.
start_xvfb
"$work/game/kel" >"$work/kel.log" 2>&1 &
bg+=($!)
until_ok 30 find_window || fail "a start on a real display after the refusals did not map"
echo "PASS"
