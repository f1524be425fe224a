#!/usr/bin/env bash
# `make install` into a stage, as a package build does it: every file lands
# under DESTDIR and the prefix, the menu entry and the listing pass their
# validators, the icons have their sizes, the manual page formats cleanly,
# and the uninstall leaves none of our files behind.
#
# usage: install_test.sh BUILD_DIR UNINSTALL_SCRIPT VERSION
set -u
build=${1:?build folder}
uninstall=${2:?uninstall script}
version=${3:?version}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=/usr
root=$stage$prefix

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1 ||
  fail "install failed: $(cat "$stage.log")"
rm -f "$stage.log"

want=(
  bin/kel
  share/applications/io.kel.Kel.desktop
  share/metainfo/io.kel.Kel.metainfo.xml
  share/icons/hicolor/32x32/apps/kel.png
  share/icons/hicolor/64x64/apps/kel.png
  share/icons/hicolor/128x128/apps/kel.png
  share/icons/hicolor/256x256/apps/kel.png
  share/man/man6/kel.6
)
got=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$(printf '%s\n' "${want[@]}" | sort)" ]] ||
  fail "staged files differ from the list:"$'\n'"$got"
[[ $(find "$stage" -mindepth 1 -maxdepth 1) == "$root" || $prefix == / ]] ||
  fail "something was installed outside the prefix"
[[ -x $root/bin/kel ]] || fail "bin/kel is not executable"

desktop=$root/share/applications/io.kel.Kel.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]] || fail "desktop-file-validate: $out"
for line in 'Name=Kel' 'Exec=kel' 'Icon=kel' 'Categories=Game;LogicGame;'; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -q '^Name\[ja\]=' "$desktop" || fail "the desktop entry has no Japanese name"

meta=$root/share/metainfo/io.kel.Kel.metainfo.xml
out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<release version=\"$version\"" "$meta" || fail "no release entry for $version"
# What the listing points at is what was installed.
launch=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$meta")
[[ -f $root/share/applications/$launch ]] || fail "the listing launches '$launch', not installed"
grep -q '<binary>kel</binary>' "$meta" || fail "the listing does not provide the binary"

for size in 32 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/kel.png
  dims=$(identify -format '%w %h' "$icon" 2>&1)
  [[ $dims == "$size $size" ]] || fail "the ${size}px icon is $dims"
done

warn=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man6/kel.6" 2>&1 >/dev/null)
[[ -z $warn ]] || fail "the manual page has warnings: $warn"
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/share/man/man6/kel.6" 2>/dev/null | grep -q 'FILES' ||
  fail "the manual page does not format"

DESTDIR=$stage cmake -DPREFIX="$prefix" -DLIST="$build/install-files.txt" -P "$uninstall" >/dev/null ||
  fail "uninstall failed"
left=$(find "$stage" -type f)
[[ -z $left ]] || fail "uninstall left: $left"
echo PASS
