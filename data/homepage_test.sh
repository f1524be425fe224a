#!/usr/bin/env bash
# The listing's links follow KEL_HOMEPAGE: configured with one (a trailing
# slash is dropped), the homepage, the bug tracker and both screenshots hang
# off it and the listing still validates pedantically; configured without
# (the build this test belongs to), none of them is there.
#
# usage: homepage_test.sh SOURCE_DIR BUILD_DIR
set -u
src=${1:?source folder}
build=${2:?build folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

plain=$build/data/io.kel.Kel.metainfo.xml
[[ -f $plain ]] || fail "no configured listing in $build"
if ! grep -q 'KEL_HOMEPAGE:STRING=.\+' "$build/CMakeCache.txt"; then
  ! grep -qE '<url|<screenshot' "$plain" || fail "without a homepage the listing still has links"
fi

home=https://kel.invalid/games/kel
cmake -S "$src" -B "$tmp" -DKEL_HOMEPAGE="$home/" >"$tmp.log" 2>&1 || fail "configure failed: $(cat "$tmp.log")"
rm -f "$tmp.log"
meta=$tmp/data/io.kel.Kel.metainfo.xml
for want in "<url type=\"homepage\">$home</url>" "<url type=\"bugtracker\">$home/issues</url>" \
  ">$home/docs/screenshot-title.png</image>" ">$home/docs/screenshot-play.png</image>"; do
  grep -qF "$want" "$meta" || fail "the listing lacks $want"
done
for shot in screenshot-title screenshot-play; do
  [[ $(identify -format '%w %h' "$src/docs/$shot.png") == "760 780" ]] || fail "docs/$shot.png is not 760 x 780"
done
out=$(appstreamcli validate --no-net --pedantic --no-color "$meta" 2>&1) || fail "appstreamcli validate: $out"
notes=$(grep -E '^[EWIP]: ' <<<"$out" | grep -vE ': cid-contains-uppercase-letter |: unknown-tag developer$')
[[ -z $notes ]] || fail "appstreamcli validate --pedantic: $notes"
echo PASS
