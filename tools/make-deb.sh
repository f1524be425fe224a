#!/usr/bin/env bash
# Builds the Debian package from a scratch copy of the tree, so the tree
# itself gets no build folder, stamp or debhelper leftovers:
#   OUT/kel_VERSION_ARCH.deb (and its -dbgsym, .buildinfo and .changes).
# The copy holds what git tracks plus files not yet added (not what git
# ignores); outside a git checkout it is the tree without its build folders.
#
# usage: make-deb.sh SOURCE_DIR OUT_DIR [JOBS]
set -euo pipefail
src=$(cd "${1:?source folder}" && pwd)
mkdir -p "${2:?output folder}"
out=$(cd "$2" && pwd)
jobs=${3:-$(nproc)}

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
upstream=${version%-*}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/kel-$upstream
mkdir "$tree"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
fi

(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$scratch/build.log" 2>&1) || {
  tail -n 60 "$scratch/build.log" >&2
  echo "make-deb: dpkg-buildpackage failed" >&2
  exit 1
}
rm -f "$out"/kel_*.deb "$out"/kel-dbgsym_*.deb "$out"/kel_*.buildinfo "$out"/kel_*.changes
cp "$scratch"/kel_*.deb "$scratch"/kel_*.buildinfo "$scratch"/kel_*.changes "$out"/
cp "$scratch"/kel-dbgsym_*.deb "$out"/ 2>/dev/null || true
cp "$scratch/build.log" "$out/build.log"
ls "$out"/kel_*.deb
