#!/usr/bin/env bash
# `make install` into a stage, as a package build does it: every file lands
# under DESTDIR and the prefix, the menu entry and the listing pass their
# validators, the icons have their sizes, nothing names a made-up host, the
# manual page formats cleanly, and the uninstall leaves none of our files
# behind.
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
  share/icons/hicolor/scalable/apps/io.kel.Kel.svg
  share/icons/hicolor/symbolic/apps/io.kel.Kel-symbolic.svg
  share/man/man6/kel.6
)
languages=(en de fr es zh_CN)
for lang in "${languages[@]}"; do want+=("share/locale/$lang/LC_MESSAGES/kel.mo"); done
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do want+=("share/icons/hicolor/${size}x${size}/apps/io.kel.Kel.png"); done
got=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$(printf '%s\n' "${want[@]}" | sort)" ]] ||
  fail "staged files differ from the list:"$'\n'"$got"
[[ $(find "$stage" -mindepth 1 -maxdepth 1) == "$root" || $prefix == / ]] ||
  fail "something was installed outside the prefix"
[[ -x $root/bin/kel ]] || fail "bin/kel is not executable"

desktop=$root/share/applications/io.kel.Kel.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]] || fail "desktop-file-validate: $out"
for line in 'Name=Kel' 'Exec=kel' 'Icon=io.kel.Kel' 'Categories=Game;LogicGame;'; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -q '^Name\[ja\]=' "$desktop" || fail "the desktop entry has no Japanese name"
# Every language of the menus is also the entry's, the listing's and the manual's.
for lang in "${languages[@]}"; do
  [[ $lang == en ]] && continue
  grep -q "^Comment\[$lang\]=" "$desktop" || fail "the desktop entry has no $lang comment"
done

meta=$root/share/metainfo/io.kel.Kel.metainfo.xml
# Pedantic, with two notes accepted: the id has capitals (it is the
# desktop file's name, as the menus want it), and this validator predates
# the <developer> element that newer ones ask for.
out=$(appstreamcli validate --no-net --pedantic --no-color "$meta" 2>&1) || fail "appstreamcli validate: $out"
notes=$(grep -E '^[EWIP]: ' <<<"$out" | grep -vE ': cid-contains-uppercase-letter |: unknown-tag developer$')
[[ -z $notes ]] || fail "appstreamcli validate --pedantic: $notes"
grep -q "<release version=\"$version\"" "$meta" || fail "no release entry for $version"
# What the listing points at is what was installed.
launch=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$meta")
[[ -f $root/share/applications/$launch ]] || fail "the listing launches '$launch', not installed"
grep -q '<binary>kel</binary>' "$meta" || fail "the listing does not provide the binary"
for lang in ja "${languages[@]}"; do
  grep -q "<lang percentage=\"100\">$lang</lang>" "$meta" || fail "the listing does not name $lang"
  [[ $lang == en || $lang == ja ]] || grep -q "<summary xml:lang=\"$lang\">" "$meta" || fail "no $lang summary"
done
for lang in "${languages[@]}"; do
  msgunfmt "$root/share/locale/$lang/LC_MESSAGES/kel.mo" >/dev/null || fail "the $lang catalogue does not read"
  grep -qw "$lang" "$root/share/man/man6/kel.6" || fail "the manual page does not name $lang"
done

for size in "${sizes[@]}"; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/io.kel.Kel.png
  dims=$(identify -format '%w %h' "$icon" 2>&1)
  [[ $dims == "$size $size" ]] || fail "the ${size}px icon is $dims"
done
for svg in scalable/apps/io.kel.Kel.svg symbolic/apps/io.kel.Kel-symbolic.svg; do
  dims=$(rsvg-convert "$root/share/icons/hicolor/$svg" | identify -format '%w %h' - 2>&1)
  [[ $dims =~ ^[0-9]+\ [0-9]+$ ]] || fail "$svg does not render: $dims"
done
# The symbolic icon is one colour, for the theme to recolour.
colours=$(grep -oE '(fill|stroke|stop-color)="#[0-9A-Fa-f]{3,6}"' "$root/share/icons/hicolor/symbolic/apps/io.kel.Kel-symbolic.svg" |
  sed 's/.*="//; s/"//' | tr a-f A-F | sort -u | wc -l)
((colours == 1)) || fail "the symbolic icon has $colours colours"

# No placeholder host anywhere: not in a link, not in an address.
hosts=$(grep -raoiE '([a-z][a-z0-9+.-]*://|@)([a-z0-9-]+\.)*example(\.[a-z]+)?' "$root" | sort -u)
[[ -z $hosts ]] || fail "a placeholder host is installed: $hosts"

warn=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man6/kel.6" 2>&1 >/dev/null)
[[ -z $warn ]] || fail "the manual page has warnings: $warn"
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/share/man/man6/kel.6" 2>/dev/null | grep -q 'FILES' ||
  fail "the manual page does not format"

DESTDIR=$stage cmake -DPREFIX="$prefix" -DLIST="$build/install-files.txt" -P "$uninstall" >/dev/null ||
  fail "uninstall failed"
left=$(find "$stage" -type f)
[[ -z $left ]] || fail "uninstall left: $left"
echo PASS
