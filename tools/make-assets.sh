#!/usr/bin/env bash
# Regenerates the game's art and sounds from assets/src and the two sheets in docs/:
#   assets/bitmaps/{02..23,32..53}.bmp  assets/sounds/{54..57}.wav
#   assets/cursor.bmp  assets/icon32.bmp
#   assets/icons/io.kel.Kel-{16,22,24,32,48,64,128,192,256,512}.png, io.kel.Kel-maskable-512.png,
#   io.kel.Kel.svg, io.kel.Kel-symbolic.svg
#   docs/contact-sheet.png  docs/thumbnails.png  docs/icons.png
# The outputs are committed, so a normal build never runs this. Running it twice
# writes the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/ensure-packages.sh python3 librsvg2-bin imagemagick fonts-dejavu-core fontconfig

# Debian's own interpreter, so the result does not hang on whatever python is first on PATH.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
# The faces' words are set in DejaVu Sans Condensed Bold; a substitute would change every face.
fc-match -f '%{family}\n' 'DejaVu Sans Condensed:bold' | grep -q 'DejaVu Sans' \
  || { echo "make-assets: DejaVu Sans Condensed is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=0

rm -f assets/icons/*
"$py" assets/src/build.py "$root" "$work/art"
"$py" assets/src/sounds.py "$root/assets/sounds"
"$py" assets/src/sheets.py "$root" "$work/art"

# --- docs: contact sheet and thumbnails -------------------------------------
im() { convert "$@"; }
png_out() { echo -strip -define png:exclude-chunks=date,time "PNG24:$1"; }
grey='#808080'
font=DejaVu-Sans-Bold
bmp=assets/bitmaps
d="$work/sheet"
mkdir -p "$d"

# One labelled cell: the bitmap at 1x beside it at 3x.
cell() {
  local id=$1 src=$2 out=$3
  im -background "$grey" -fill white -font "$font" -pointsize 14 label:"$id" \
     \( "$src" -background "$grey" \( +clone -sample 300% -gravity west -splice 12x0 \) -gravity north +append \) \
     -gravity west -append -bordercolor "$grey" -border 8 $(png_out "$out")
}
row() {
  local out=$1; shift
  im -background "$grey" "$@" -gravity north +append $(png_out "$out")
}

for i in $(seq 2 23); do cell "$i" "$bmp/$(printf %02d "$i").bmp" "$d/c$i.png"; done
cell cursor assets/cursor.bmp "$d/cursor.png"
cell icon assets/icon32.bmp "$d/icon.png"
im "$work/art/screen.png" \( "$work/art/screen-down.png" -background "$grey" -gravity west -splice 12x0 \) +append \
   -background "$grey" -fill white -font "$font" -pointsize 14 label:"start screen, faces up and pressed (1x)" \
   +swap -gravity west -append -bordercolor "$grey" -border 8 $(png_out "$d/screen.png")
row "$d/r1.png" "$d/c2.png"
row "$d/r2.png" "$d/c3.png" "$d/c18.png"
row "$d/r3.png" "$d/c4.png" "$d/c5.png" "$d/c8.png" "$d/c9.png" "$d/c6.png" "$d/c7.png"
row "$d/r4.png" "$d/c10.png" "$d/c11.png" "$d/c12.png" "$d/c13.png" "$d/c14.png" "$d/c15.png"
row "$d/r5.png" "$d/c16.png" "$d/c17.png"
row "$d/r6.png" "$d/c19.png" "$d/c20.png" "$d/c21.png"
row "$d/r7.png" "$d/c22.png" "$d/c23.png" "$d/cursor.png" "$d/icon.png" "$d/screen.png"
im -background "$grey" "$d"/r{1,2,3,4,5,6,7}.png -gravity west -append -bordercolor "$grey" -border 8 \
   $(png_out docs/contact-sheet.png)

# The three thumbnails as the tray shows them, at 1x and 3x, with the full compositions.
for k in 1 2 3; do
  im "$work/art/thumb$k.png" -background "$grey" \( +clone -sample 300% -gravity west -splice 12x0 \) -gravity north +append \
     -background "$grey" -fill white -font "$font" -pointsize 14 label:"picture $k: 64 x 64, and at 3x" \
     +swap -gravity west -append -bordercolor "$grey" -border 8 $(png_out "$d/t$k.png")
done
for k in 1 2; do
  im "$work/art/pic$k-full.png" -background "$grey" -fill white -font "$font" -pointsize 14 \
     label:"picture $k composed at 256 x 256" +swap -gravity west -append -bordercolor "$grey" -border 8 \
     $(png_out "$d/f$k.png")
done
im -background "$grey" \( "$d/t1.png" "$d/f1.png" +append \) \( "$d/t2.png" "$d/f2.png" +append \) "$d/t3.png" \
   -gravity west -append -bordercolor "$grey" -border 8 $(png_out docs/thumbnails.png)
# The icon set: every size as a desktop shows it, on a light and a dark
# ground, the small ones again at 4x, and the symbolic one.
ic=assets/icons/io.kel.Kel
for ground in '#E8E8E8' '#303030'; do
  cells=()
  for s in 16 22 24 32 48 64 128 256; do
    im -background "$ground" "$ic-$s.png" -gravity center -extent "$((s < 32 ? 32 : s))x$((s < 32 ? 32 : s))" \
       -fill "$([[ $ground == '#303030' ]] && echo white || echo black)" -font "$font" -pointsize 12 label:"$s" \
       -gravity center -append -bordercolor "$ground" -border 6 $(png_out "$d/i$s.png")
    cells+=("$d/i$s.png")
  done
  im -background "$ground" "${cells[@]}" -gravity south +append $(png_out "$d/row-${ground#\#}.png")
done
for s in 16 22 24 32; do
  im "$ic-$s.png" -background '#E8E8E8' -alpha remove -sample 400% -fill black -font "$font" -pointsize 12 \
     label:"$s at 4x" -gravity center -append -bordercolor '#E8E8E8' -border 6 $(png_out "$d/z$s.png")
done
rsvg-convert -w 16 -h 16 "$ic-symbolic.svg" -o "$d/sym16.png"
rsvg-convert -w 64 -h 64 "$ic-symbolic.svg" -o "$d/sym64.png"
im -background '#E8E8E8' "$d/sym16.png" "$d/sym64.png" -gravity south +append -fill black -font "$font" -pointsize 12 \
   label:"symbolic, 16 and 64" -gravity center -append -bordercolor '#E8E8E8' -border 6 $(png_out "$d/sym.png")
im "$ic-512.png" -background '#E8E8E8' -alpha remove -fill black -font "$font" -pointsize 12 label:"512" \
   -gravity center -append -bordercolor '#E8E8E8' -border 6 $(png_out "$d/i512.png")
im -background '#E8E8E8' "$d"/z{16,22,24,32}.png "$d/sym.png" -gravity south +append $(png_out "$d/zoom.png")
im -background '#E8E8E8' "$d/row-E8E8E8.png" "$d/row-303030.png" "$d/zoom.png" -gravity west -append \
   "$d/i512.png" -gravity north +append $(png_out docs/icons.png)
echo "make-assets: done"
