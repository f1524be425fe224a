#!/usr/bin/env bash
# Regenerates the two listing screenshots in docs/ from the real game's
# doubled window (a private Xvfb at 192 dpi), 760 x 780 each:
#   docs/screenshot-title.png  the title screen
#   docs/screenshot-play.png   a game in play, eight tiles home on the board
# The game in play is a saved game that kel-script plays and saves first, so
# the picture is the same every run whatever the deal's clock says.
#
# usage: make-screenshots.sh BUILD_DIR
set -u
build=$(cd "${1:?build folder}" && pwd)
cd "$(dirname "$0")/.."
docs=$(pwd)/docs
source tests/e2e/lib.sh

# --- The saved game: picture 1 dealt, eight tiles each put on its own cell
# and turned upright, then "save and quit".
mkdir "$work/bin"
cp "$build/kel" "$work/bin/kel"
/usr/bin/python3 - "$build/kel-script" "$work/bin" <<'PY' || fail "kel-script could not make the saved game"
import json, subprocess, sys
ks = subprocess.Popen([sys.argv[1], "--dir", sys.argv[2]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
def do(*lines):
    for line in lines:
        ks.stdin.write(line + "\n")
def state():
    do("state")
    ks.stdin.flush()
    return json.loads(ks.stdout.readline())
cell = lambda c: (9 + 64 * (c % 4) + 32, 12 + 64 * (c // 4) + 32)
do("seed 5", "start", "click 43 320", "click 298 22", "wait 4000")
scroll = 0
def show(slot):
    # track clicks scroll by one slot; slots first..first+4 are whole in view
    global scroll
    while scroll // 68 > slot:
        do("click 30 367")
        scroll -= 68
    while scroll // 68 + 4 < slot:
        do("click 325 367")
        scroll += 68
# The moon's four cells and four more, with tiles from the slots out of
# first view, so the tray still shows five tiles when the game is loaded.
st = state()
spare = [c for c in (5, 6, 9, 10, 1, 2, 13, 14, 4, 7, 8, 11) if st["Pieces"][c]["Slot"] >= 5][:8]
for piece in spare:
    slot = st["Pieces"][piece]["Slot"]
    show(slot)
    x, y = cell(piece)
    do("click %d 320" % (13 + 68 * slot - scroll + 32), "click %d %d" % (x, y), "click %d %d" % (x, y))
    m = st["Pieces"][piece]["Mirror"]
    if m & 1:
        do("click 316 195")
    if m & 2:
        do("click 316 249")
    do("wait 700")
    st = state()
    assert st["Pieces"][piece]["OnBoard"] == 1 and st["Pieces"][piece]["Mirror"] == 0, piece
show(0)
do("click %d %d right" % cell(15), "wait 2000", "click 340 59", "click 49 102")
ks.stdin.close()
sys.exit(ks.wait())
PY
[[ -s $work/bin/save.dat ]] || fail "no saved game was written"

# --- The doubled window.
start_xvfb -dpi 192 -screen 0 1600x1200x24
unset GDK_SCALE
"$work/bin/kel" >"$work/kel.log" 2>&1 &
bg+=($!)
until_ok 10 find_window || fail "the window never mapped"
[[ $w == 760 && $h == 780 ]] || fail "the window is ${w}x${h}, not 760x780"
printf 'start\nshot %s\n' "$work/plain.png" | "$build/kel-script" --dir "$work/bin" >/dev/null ||
  fail "kel-script could not draw the start screen"
title_drawn() {
  shoot title && convert "$work/title.png" -sample 50% "$work/halved.png" &&
    [[ $(compare -metric AE "$work/halved.png" "$work/plain.png" null: 2>&1) == 0 ]]
}
until_ok 10 title_drawn || fail "the title screen was never drawn"
png() { convert "$1" -strip -define png:exclude-chunks=date,time "PNG24:$2"; }
png "$work/title.png" "$docs/screenshot-title.png"

# Load, then "continue" in its menu (game pixels (298, 89) and (29, 77)).
click2() { xdotool mousemove $((x + 2 * $1)) $((y + 2 * $2)) click 1; }
click2 298 89
sleep 0.5
click2 29 77
sleep 2.5
shoot play || fail "could not photograph the game"
png "$work/play.png" "$docs/screenshot-play.png"
identify -format '%f %w x %h\n' "$docs"/screenshot-{title,play}.png
