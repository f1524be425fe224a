#!/usr/bin/env bash
# The layer check finds each kind of violation: one include line added to a
# copy of the sources, and the check must fail naming that file; the copy
# as it is passes.
#
# usage: layer_rules_test.sh SOURCE_ROOT
set -u
root=${1:?the source root}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -r "$root/src" "$root/tests" "$root/tools" "$root/bench" "$root/fuzz" "$work/tree/"
}

copy
if ! out=$(bash "$root/tools/check-layers.sh" "$work/tree"); then
  echo "FAIL: the sources as they are: $out"
  status=1
fi

# file | include line | what the check must say
while IFS='|' read -r file line want; do
  [[ -z $file ]] && continue
  copy
  sed -i "1a $line" "$work/tree/$file"
  if out=$(bash "$root/tools/check-layers.sh" "$work/tree"); then
    echo "FAIL: $file with $line passed"
    status=1
  elif ! grep -q "^$file:2: .*$want" <<<"$out"; then
    echo "FAIL: $file with $line: expected '$want', got: $out"
    status=1
  fi
done <<'CASES'
src/core/rules.cpp|#include <SDL2/SDL.h>|includes SDL outside platform/sdl
src/script/kel_script.cpp|#include <SDL_image.h>|includes SDL outside platform/sdl
tools/kel_script_main.cpp|#include <SDL.h>|includes SDL outside platform/sdl
src/app/game.cpp|#include "SDL.h"|includes SDL outside platform/sdl
src/render/compose.cpp|#include "../app/game.h"|climbs out of its folder
tests/ui_test.cpp|#include "../src/app/game.h"|climbs out of its folder
src/app/clock.cpp|#include "./game.h"|climbs out of its folder
src/render/compose.cpp|#include "app/game.h"|render includes app
src/core/rules.cpp|#include "platform/gfx/surface.h"|core includes platform/gfx
src/store/secret.cpp|#include "platform/host/i18n.h"|store includes platform/host
src/core/state.h|#include "store/best_times.h"|core includes store
src/platform/host/resources.cpp|#include "platform/forms/ui.h"|platform/host includes platform/forms
src/platform/forms/ui.cpp|#include "core/state.h"|platform/forms includes core
src/platform/gfx/text.cpp|#include "platform/host/resources.h"|platform/gfx includes platform/host
src/app/game.cpp|#include "platform/sdl/sdl_backend.h"|app includes platform/sdl
src/play/focus.cpp|#include "render/compose.h"|play includes render
src/platform/web/web_backend.cpp|#include "platform/desktop/program.h"|platform/web includes platform/desktop
src/app/clock.cpp|#include "game.h"|names no room from src/
CASES

[[ $status == 0 ]] && echo "PASS: layer rules"
exit $status
