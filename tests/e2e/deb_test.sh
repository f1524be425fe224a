#!/usr/bin/env bash
# The Debian package, as a distribution would ship it: built from a scratch
# copy of the tree, accepted by lintian with no error and no warning,
# unpacked into a scratch root (nothing on this machine changes), and the
# game installed there starts and shows kel-script's start screen exactly.
#
# usage: deb_test.sh SOURCE_DIR KEL_SCRIPT [JOBS]
set -u
src=${1:?source folder}
kel_script=${2:?path to kel-script}
jobs=${3:-4}

source "$(dirname "$0")/lib.sh"

t0=$EPOCHREALTIME
bash "$src/tools/make-deb.sh" "$src" "$work/out" "$jobs" >"$work/make-deb.log" 2>&1 ||
  fail "the package did not build: $(tail -n 40 "$work/make-deb.log")"
deb=$(ls "$work"/out/kel_*_amd64.deb 2>/dev/null | head -1)
[[ -n $deb ]] || fail "no kel_*_amd64.deb was made: $(ls "$work/out")"
echo "package built in $(ms_since "$t0") ms: ${deb##*/}"

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
rc=$?
out=$(grep -v '^running with root privileges' "$work/lintian.log")
((rc == 0)) || fail "lintian (status $rc): $out"
echo "lintian: ${out:-clean}"

# The text libraries are opened at run time by their sonames, so the
# binary does not name them: the package must.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-ttf-2.0-0 libfontconfig1 libsdl2-2.0-0; do
  [[ $depends == *"$lib "* || $depends == *"$lib,"* || $depends == *"$lib" ]] ||
    fail "the package does not depend on $lib: $depends"
done
echo "depends: $depends"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
[[ -x $root/usr/games/kel ]] || fail "the package has no /usr/games/kel"
for f in usr/share/applications/io.kel.Kel.desktop usr/share/metainfo/io.kel.Kel.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/io.kel.Kel.svg usr/share/icons/hicolor/symbolic/apps/io.kel.Kel-symbolic.svg \
  usr/share/man/man6/kel.6.gz usr/share/doc/kel/copyright; do
  [[ -f $root/$f ]] || fail "the package lacks /$f"
done
for s in 16 22 24 32 48 64 128 256 512; do
  [[ -f $root/usr/share/icons/hicolor/${s}x$s/apps/io.kel.Kel.png ]] || fail "the package lacks the ${s}px icon"
done
# No placeholder host in anything it installs, compressed or not.
hosts=$(find "$root" -type f -print0 | xargs -0 -I{} sh -c 'case "$1" in *.gz) zcat "$1";; *) cat "$1";; esac' sh {} |
  grep -aoiE '([a-z][a-z0-9+.-]*://|@)([a-z0-9-]+\.)*example(\.[a-z]+)?' | sort -u)
[[ -z $hosts ]] || fail "a placeholder host is installed: $hosts"

# The installed game under a private X server; its records go to a home of
# its own, since /usr/games is no player's to write.
start_xvfb
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
"$root/usr/games/kel" >"$work/kel.log" 2>&1 &
bg+=($!)
until_ok 30 find_window || fail "the installed game's window never mapped"
[[ $w == 380 && $h == 390 ]] || fail "window is ${w}x${h}, not 380x390"

mkdir "$work/script"
printf 'start\nshot %s\n' "$work/plain.png" | "$kel_script" --dir "$work/script" >/dev/null ||
  fail "kel-script could not draw the start screen"
same_as_script() { shoot first && [[ $(ae "$work/first.png" "$work/plain.png") == 0 ]]; }
until_ok 10 same_as_script ||
  fail "the installed game's first frame is not the start screen: $(ae "$work/first.png" "$work/plain.png") pixels differ"
echo "PASS"
