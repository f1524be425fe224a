#!/usr/bin/env bash
# The real game under a Wayland compositor nested in a private Xvfb (the
# compositor's output is an X window there, so xdotool drives it and a
# screenshot of the Xvfb shows it): weston with its x11 backend, or GNOME's
# mutter (--nested --wayland, on a private D-Bus session); the game on SDL's
# Wayland driver, or through the compositor's XWayland. The start screen
# equals kel-script's pixel for pixel; a drag by the brick frame moves the
# window by as much; clicks and keys play (a thumbnail chosen, Start by its
# key); a second start exits at once and leaves the first running, and on
# native Wayland a start from a launcher raises it; Q opens the End menu and
# its first row quits with status 0; --scale 2 opens the window doubled, and
# the size keys change it.
#
# usage: compositor_test.sh KEL KEL_SCRIPT KEL_FIND_PICTURE weston|mutter wayland|xwayland [KEL_WL_LAUNCHER]
set -u
kel_src=${1:?path to kel}
kel_script=${2:?path to kel-script}
find_picture=${3:?path to kel-find-picture}
compositor=${4:?weston or mutter}
mode=${5:?wayland or xwayland}
launcher=${6:-}  # kel-wl-launcher, where it could be built
source "$(dirname "$0")/lib.sh"

# Only a machine without the compositor is excused (ctest counts 77 as skipped).
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v "$compositor" >/dev/null || skip "$compositor is not installed"
[[ $mode == wayland ]] || command -v Xwayland >/dev/null || skip "Xwayland is not installed"

# 96 dpi: the compositor tells the game the density of the X screen it
# runs in, and kel-script's reference is drawn at 15 twips per pixel.
start_xvfb -dpi 96 -screen 0 1280x1024x24
host=$DISPLAY
# Room for the window at twice its size (760 x 780) wherever the
# compositor places it.
readonly OW=1024 OH=1000
socket=kel-wayland
# The pointer starts outside the compositor's output: a nested compositor
# follows it only once it has come in, and one whose window appears around
# the pointer may never hear that it did.
xdotool mousemove $((OW + 100)) $((OH + 100))
case $compositor in
  weston)
    cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
locking=false
panel-position=none
background-color=0xff203050
INI
    args=(--config="$work/weston.ini" --backend=x11-backend.so --width=$OW --height=$OH --socket=$socket)
    [[ $mode == xwayland ]] && args+=(--xwayland)
    weston "${args[@]}" >"$work/compositor.log" 2>&1 &
    ;;
  mutter)
    start_dbus || fail "no D-Bus session: $(cat "$work/dbus.log")"
    args=(--nested --wayland --wayland-display=$socket)
    [[ $mode == wayland ]] && args+=(--no-x11)
    # Its nested output is the size of its X window.
    MUTTER_DEBUG_DUMMY_MODE_SPECS=${OW}x$OH mutter "${args[@]}" >"$work/compositor.log" 2>&1 &
    ;;
  *) fail "no such compositor: $compositor" ;;
esac
bg+=($!)
until_ok 20 test -S "$XDG_RUNTIME_DIR/$socket" || fail "$compositor did not start: $(tail -5 "$work/compositor.log")"
export WAYLAND_DISPLAY=$socket
game_env=(env -u DISPLAY SDL_VIDEODRIVER=wayland)
# Under the sanitizers: SDL 2.26's Wayland driver leaves xkbcommon's keyboard
# state and some of libwayland's objects at exit, and Mesa's libEGL, which it
# loads, is unloaded before the leak check can even name it. The game's own
# leaks are checked on X11; here every other check stays.
[[ -n ${ASAN_OPTIONS:-} ]] && game_env+=(ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0")
if [[ $mode == xwayland ]]; then
  # Its X display, as the compositor's log names it.
  xdisplay() { grep -oE '(listening on display|public X11 display) :[0-9]+' "$work/compositor.log" | grep -oE ':[0-9]+$'; }
  until_ok 20 xdisplay >/dev/null || fail "$compositor runs no XWayland: $(tail -5 "$work/compositor.log")"
  game_env=(env DISPLAY="$(xdisplay)" SDL_VIDEODRIVER=x11)
fi
echo "$compositor ($mode) is up"

mkdir "$work/game"
cp "$kel_src" "$work/game/kel"
# The start screen, and with the keyboard's focus frame shown, taken to the
# buttons and down them to the third.
printf 'start\nshot %s\nkey down\nkey tab\nkey down\nkey down\nshot %s\n' "$work/ref.png" "$work/focus.png" |
  "$kel_script" --dir "$work/game" >/dev/null ||
  fail "kel-script could not draw the start screen"
rm -f "$work/game/save.dat" "$work/game/score.dat"
convert "$work/ref.png" "$work/ref.ppm"

# Where the window is, found by its picture in the compositor's output
# (with the pointer parked in the output's far corner, where the compositor
# draws it): $x $y.
x= y=
locate() {
  xdotool mousemove $((OW - 2)) $((OH - 2))
  sleep 0.2
  import -window root "$work/screen.png" 2>/dev/null && convert "$work/screen.png" "$work/screen.ppm" &&
    read -r x y < <("$find_picture" "$work/screen.ppm" "$work/$1.ppm")
}

"${game_env[@]}" "$work/game/kel" >"$work/kel.log" 2>&1 &
kel=$!
bg+=($kel)
until_ok 15 locate ref || fail "the start screen never showed as kel-script draws it ($mode)"
echo "the start screen, pixel for pixel, at ($x, $y)"
# Idle on the start screen, nothing may wake the process.
stays_asleep "$kel" 2 "idle start screen ($mode)"

# --- A drag by the brick frame (window pixel (3, 200)) moves it as far.
x0=$x y0=$y
xdotool mousemove $((x + 3)) $((y + 200)) mousedown 1
for ((i = 0; i < 10; i++)); do xdotool mousemove_relative -- 5 3; done
xdotool mouseup 1
moved() { locate ref && ((x == x0 + 50 && y == y0 + 30)); }
until_ok 5 moved || fail "a drag by (50, 30) from ($x0, $y0) left the window at ($x, $y)"
echo "a drag by (50, 30) moved it to ($x, $y)"

# --- A second start exits at once with status 0; the first plays on.
t=$EPOCHREALTIME
timeout 5 "${game_env[@]}" "$work/game/kel" >"$work/kel-second.log" 2>&1
rc=$?
((rc == 0)) || fail "the second start exited with $rc"
elapsed=$(ms_since "$t")
((elapsed < 2000)) || fail "the second start took $elapsed ms"
kill -0 "$kel" 2>/dev/null || fail "the first copy ended when the second started"
echo "a second start stepped back in $elapsed ms"

# --- A click chooses the first picture (its thumbnail framed red); the S
# key deals it (no empty light-yellow slot left in the tray).
pixel() { convert "$work/screen.png" -format "%[hex:p{$((x + $1)),$((y + $2))}]" info:; }
empty_slots() {
  convert "$work/screen.png" -crop 342x71+$((x + 10))+$((y + 285)) +repage -fill black +opaque '#FFFFC0' \
    -fill white -opaque '#FFFFC0' -format '%[fx:round(mean*w*h)]' info:
}
shot_now() {
  xdotool mousemove $((OW - 2)) $((OH - 2))
  sleep 0.2
  import -window root "$work/screen.png" 2>/dev/null
}
xdotool mousemove $((x + 43)) $((y + 320)) click 1
chosen() { shot_now && [[ $(pixel 11 320) == FF0000* ]]; }
until_ok 5 chosen || fail "a click on the first thumbnail did not choose it ($(pixel 11 320) at its frame)"
(($(empty_slots) > 1000)) || fail "the tray shows no empty slot before the deal"
xdotool key s
dealt() { shot_now && (($(empty_slots) == 0)); }
until_ok 5 dealt || fail "the S key did not deal the tiles ($(empty_slots) empty-slot pixels)"
echo "a click chose the picture and the S key dealt it"

# --- Raised by a second start: a launcher takes the focus, and a start from
# it (with the activation token it got for the click, as a desktop's
# launcher hands one on) brings the game back to the front: the keys below
# reach it. Only a compositor with xdg-activation lets anything raise a
# window; weston has none.
raised=
if [[ $mode == wayland && -n $launcher ]]; then
  "$launcher" >"$work/token" 2>"$work/launcher.log" &
  lpid=$!
  bg+=($lpid)
  convert -size 8x8 xc:'#00FF7F' -depth 8 "$work/launcher.ppm"
  # Shown, or gone because the compositor cannot serve it.
  shown_or_gone() { locate launcher || ! kill -0 "$lpid" 2>/dev/null; }
  until_ok 20 shown_or_gone || fail "the launcher never showed its window"
  if kill -0 "$lpid" 2>/dev/null; then
    xdotool mousemove $((x + 20)) $((y + 20)) click 1
    until_ok 5 test -s "$work/token" || fail "the launcher got no activation token: $(cat "$work/launcher.log")"
    XDG_ACTIVATION_TOKEN=$(head -1 "$work/token") timeout 5 "${game_env[@]}" "$work/game/kel" >>"$work/kel-second.log" 2>&1 ||
      fail "the start from the launcher exited with $?"
    raised=" (raised from a launcher)"
  else
    echo "NOTE: $compositor lets nothing raise a window ($(cat "$work/launcher.log"))"
  fi
fi

# --- Q opens the End menu; Down and Enter take its first row: quit.
xdotool key q
sleep 0.3
xdotool key Down Return
wait_exit "$kel" 10
[[ -z $raised || $status != 137 ]] || fail "the start from the launcher did not bring the game to the front: the keys went elsewhere"
((status == 0)) || fail "quitting from the End menu: exit status $status"

# --- Asked for twice its size, the window opens so, every pixel a 2 x 2
# block, and a click reaches the game at its doubled place, also beyond the
# window's size at one to one: the first thumbnail is chosen; Q then quits.
convert "$work/ref.png" -sample 200% "$work/ref2.ppm"
convert "$work/focus.png" -sample 200% "$work/focus2.ppm"
scaled() {
  "${game_env[@]}" "$work/game/kel" --scale 2 >>"$work/kel-scaled.log" 2>&1 &
  kel=$!
  bg+=($kel)
  until_ok 15 locate ref2 || fail "--scale 2 did not open the start screen doubled ($mode)"
}
scaled
xdotool mousemove $((x + 86)) $((y + 640)) click 1
chosen2() { shot_now && [[ $(pixel 22 640) == FF0000* ]]; }
until_ok 5 chosen2 || fail "a click on the doubled first thumbnail did not choose it ($(pixel 22 640) at its frame)"
xdotool key q
wait_exit "$kel" 10
((status == 0)) || fail "Q after a picture was chosen: exit status $status"
echo "--scale 2 opened it doubled, and a click at the doubled thumbnail chose it"

# --- Ctrl+Minus shows it one to one, Ctrl+Plus doubles it again.
scaled
# A click on the title (where it does nothing) gives the window the keys.
xdotool mousemove $((x + 200)) $((y + 200)) click 1
xdotool key ctrl+minus
until_ok 5 locate ref || fail "Ctrl+Minus did not show the window one to one ($mode)"
xdotool key ctrl+plus
until_ok 5 locate ref2 || fail "Ctrl+Plus did not double the window again ($mode)"
echo "Ctrl+Minus and Ctrl+Plus showed it one to one and doubled"
# The focus frame shown, then moved down the buttons: small changes, each
# written into whichever buffer the compositor gave back, with those it
# missed, so the window is as kel-script draws it.
# No key twice in a row but an arrow: two presses the server stamps within
# 2 ms of each other (as it may under load) are one held key to SDL, and
# only an arrow acts again while held.
xdotool key Down Tab Down Down
until_ok 5 locate focus2 || fail "the focus frame moved down the buttons is not as kel-script draws it ($mode)"
echo "the focus frame moved down the buttons, the doubled window as kel-script draws it"
xdotool key q
wait_exit "$kel" 10
((status == 0)) || fail "Q on the title screen: exit status $status"
echo "PASS: $compositor ($mode)$raised"
