#!/usr/bin/env bash
# The real game in a private X server, watched through X events: the window
# maps once at 380 x 390, borderless, off the task bar, with its icon and its
# start screen drawn (with no text library loaded); it sleeps while idle; it follows a drag by its frame
# exactly; a second start exits at once and raises the first; a close
# request and SIGTERM both end it with status 0; a copy killed outright does
# not block the next start.
#
# usage: window_test.sh KEL WM_CLOSE
set -u
kel_bin=${1:?path to kel}
wm_close=${2:?path to kel-wm-close}

source "$(dirname "$0")/lib.sh"
start_xvfb

# Everything that happens to the root window's children, as text on fd 4.
mkfifo "$work/events"
stdbuf -oL xev -root -event substructure -event property >"$work/events" 2>/dev/null &
bg+=($!)
exec 4<"$work/events"

# Reads watcher lines until one contains $1, for at most $2 seconds
# (default 10). With a third argument the line after it (where xev puts the
# window of a map) is read into $next.
next=
expect() {
  local deadline=$(($(now_ms) + ${2:-10} * 1000)) line rc
  while (($(now_ms) < deadline)); do
    IFS= read -r -t 0.2 -u 4 line
    rc=$?
    ((rc > 128)) && continue  # quiet for a moment
    ((rc != 0)) && return 1   # the watcher is gone
    if [[ $line == *"$1"* ]]; then
      [[ -n ${3:-} ]] && IFS= read -r -t 2 -u 4 next
      return 0
    fi
  done
  return 1
}
# A root property change we make ourselves: once it is seen, everything
# before it has been read.
mark=0
sync_watcher() {
  local tries=${1:-1}
  for ((i = 0; i < tries; i++)); do
    mark=$((mark + 1))
    xprop -root -f _KEL_TEST 8s -set _KEL_TEST "m$mark"
    expect _KEL_TEST 1 && return 0
  done
  return 1
}
start_kel() {
  "$kel_bin" >"$work/kel$1.log" 2>&1 &
  kel=$!
  bg+=($kel)
}
window_of_map() { grep -o 'window 0x[0-9a-f]*' <<<"$next" | tail -1 | cut -d' ' -f2; }

# xev may take a moment to listen; the first mark it reports proves it does.
sync_watcher 25 || fail "the X event watcher did not start"
# A window manager would have made this atom; SDL only uses it if it exists.
xprop -root -f _KEL_ATOMS 32a -set _KEL_ATOMS _MOTIF_WM_HINTS

# --- First start: the window.
t0=$EPOCHREALTIME
start_kel 1
expect "MapNotify event" 10 with-window || fail "the window never mapped"
echo "exec to map: $(ms_since "$t0") ms"
win=$(window_of_map)
[[ -n $win ]] || fail "no window id in: $next"

info=$(xwininfo -id "$win")
grep -q 'Map State: IsViewable' <<<"$info" || fail "window not viewable"
read -r w h x y < <(awk '/Width:/{w=$2} /Height:/{h=$2} /Absolute upper-left X:/{x=$4}
  /Absolute upper-left Y:/{y=$4} END{print w, h, x, y}' <<<"$info")
[[ $w == 380 && $h == 390 ]] || fail "window is ${w}x${h}, not 380x390"
# Centred on the 1280 x 1024 screen.
[[ $x == 450 && $y == 317 ]] || fail "window at ($x, $y), not centred at (450, 317)"
props=$(xprop -id "$win")
grep -q '"Puzzle"' <<<"$props" || fail "title is not Puzzle"
grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$props" || fail "window has a task-bar button"
grep -q '_MOTIF_WM_HINTS.*= 0x2, 0x0, 0x0' <<<"$props" || fail "window has a border"
grep -q 'Icon (32 x 32)' <<<"$props" || fail "window has no 32 x 32 icon"

# The start screen is on it: a drawn frame has many colours, an empty
# window one. The first present may still be on its way.
colours=0
for ((i = 0; i < 20; i++)); do
  import -window root "$work/shot.png" 2>/dev/null &&
    colours=$(convert "$work/shot.png" -crop "380x390+$x+$y" +repage -format '%k' info:)
  ((colours >= 64)) && break
  sleep 0.1
done
((colours >= 64)) || fail "the window shows $colours colours: nothing drawn"
echo "first frame seen: $colours colours"
# Its texts are the built-in glyphs': the start screen loads no text
# library (they would cost it 3 MiB).
libs=$(grep -oE 'lib(SDL2_ttf|fontconfig|harfbuzz|freetype)[^ /]*' "/proc/$kel/maps" | sort -u | tr '\n' ' ')
[[ -z $libs ]] || fail "the start screen loaded the text libraries: $libs"

# Idle on the start screen, nothing may wake the process.
sync_watcher 3 || fail "watcher lost"
stays_asleep "$kel" 2 "idle start screen"

# --- Dragged by its brick frame, the window follows the pointer exactly:
# every step counts, none is doubled.
xdotool mousemove $((x + 365)) $((y + 300)) mousedown 1
for ((i = 0; i < 20; i++)); do xdotool mousemove_relative -- 5 3; done
xdotool mouseup 1
expect "($((x + 100)),$((y + 60))), width 380, height 390" 5 ||
  fail "a drag by (100, 60) did not move the window there: $(xwininfo -id "$win" | grep Corners)"

# --- A second start: exits at once with 0, raises the first.
t1=$EPOCHREALTIME
timeout 5 "$kel_bin" >"$work/kel2.log" 2>&1
rc=$?
((rc == 0)) || fail "second copy exited with $rc"
elapsed=$(ms_since "$t1")
((elapsed < 2000)) || fail "second copy took $elapsed ms to exit"
echo "second copy exited in $elapsed ms"
kill -0 "$kel" 2>/dev/null || fail "the first copy died when the second started"
expect "_NET_ACTIVE_WINDOW" 5 || fail "the first copy did not raise its window"

# --- A close request ends it with status 0.
first=$kel
"$wm_close" "$win" || fail "could not send the close request"
wait_exit "$first" 10
((status == 0)) || fail "close request: exit status $status"

# --- Killed outright, a copy leaves its lock and socket behind harmlessly.
start_kel 3
expect "MapNotify event" 10 with-window || fail "third start did not map"
kill -9 "$kel"
wait_exit "$kel" 5
start_kel 4
expect "MapNotify event" 10 with-window || fail "a start after a crash did not map"

# --- SIGTERM ends it with status 0.
kill -TERM "$kel"
wait_exit "$kel" 10
((status == 0)) || fail "SIGTERM: exit status $status"

echo "PASS"
