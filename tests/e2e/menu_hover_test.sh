#!/usr/bin/env bash
# The real window follows the pointer with no button held: moving over an
# open menu's row turns that item magenta, as in the headless runs.
#
# usage: menu_hover_test.sh KEL
set -u
kel_bin=${1:?path to kel}
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$work/game"
cp "$kel_bin" "$work/game/kel"
"$work/game/kel" >"$work/kel.log" 2>&1 &
bg+=($!)

until_ok 30 find_window || fail "no window"
at() { xdotool mousemove $((x + $1)) $((y + $2)); }
magenta_in_row() {  # pixels of the menu row at overlay y $1 inked magenta over black, soft edges too
  import -window root -crop 240x20+$((x + 9))+$((y + 12 + $1)) "$work/row.png" 2>/dev/null
  convert "$work/row.png" -fx 'r >= 32/255 && g < 1.5/255 && abs(r - b) < 1.5/255 ? 1 : 0' \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

at 43 320; xdotool click 1; sleep 0.3   # the moon picture
at 298 22; xdotool click 1; sleep 0.3   # Start
at 342 59; xdotool click 1; sleep 0.5   # End: the menu opens
[[ $(magenta_in_row 80) == 0 ]] || fail "an item is magenta before the pointer moved"
at 40 90; sleep 0.1; at 42 97; sleep 0.5
m=$(magenta_in_row 80)
[[ $m -gt 20 ]] || fail "the hovered item is not magenta ($m pixels)"
[[ $(magenta_in_row 60) == 0 ]] || fail "another item is magenta"
echo "PASS: menu_hover ($m magenta pixels)"
