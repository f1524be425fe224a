#!/bin/bash
# The layer rules, read off the include lines (make check runs it):
# - no include climbs out of its folder ("../");
# - the game's includes name their room from src/ ("platform/gfx/surface.h");
# - SDL's headers only in platform/sdl, so kel-script and the rules never
#   reach SDL themselves;
# - each room includes only itself and the rooms below it (the table below):
#   nothing in the rules (core, store) includes the platform, and no layer
#   includes one above it.
# The build's folders of links (cmake/kel_layers.cmake) hide the headers
# above a layer; this catches what they cannot: relative paths and system
# headers.
#
# usage: check-layers.sh [SOURCE_ROOT]   prints each violation, exit 1 if any
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# room: the rooms (or single headers) it may include besides itself, lowest
# layer first. Of the rules, the platform knows the random source the event
# loop keeps for the game, and the desktop's records folder the record copy.
rooms='
core:
store: core
platform/gfx:
platform/host: platform/gfx
platform/forms: platform/gfx platform/host core/random.h
platform/desktop: platform/gfx platform/host core/records.h
platform/sdl: platform/gfx platform/host
platform/web: platform/gfx platform/host
platform/headless: platform/gfx platform/host
render: core store platform/gfx platform/host platform/forms
play: core store platform/gfx platform/host platform/forms
app: core store platform/gfx platform/host platform/forms render play
script: core store platform/gfx platform/host platform/forms render play app platform/desktop platform/headless
main: core store platform/gfx platform/host platform/forms render play app platform/desktop platform/sdl platform/web
'

# Every include line of the sources, as FILE:LINE:TEXT.
includes() {
  grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' src tests tools bench fuzz || true
}

includes | awk -v rooms="$rooms" '
BEGIN {
  n = split(rooms, lines, "\n")
  for (i = 1; i <= n; i++) {
    if (lines[i] == "") continue
    split(lines[i], kv, ":")
    room = kv[1]
    known[room] = 1
    allowed[room, room] = 1
    m = split(kv[2], below, " ")
    for (j = 1; j <= m; j++) allowed[room, below[j]] = 1
  }
  bad = 0
}
# The room a path under src/ lies in: the longest known folder it starts with.
function roomOf(path,   r, best) {
  best = ""
  for (r in known)
    if (index(path, r "/") == 1 && length(r) > length(best)) best = r
  return best
}
function fail(where, why) {
  print where ": " why
  bad = 1
}
{
  # FILE:LINE:TEXT (file names hold no colon)
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  line = rest; sub(/:.*/, "", line)
  text = substr(rest, length(line) + 2)
  where = file ":" line
  target = text
  sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", target)
  quoted = substr(target, 1, 1) == "\""
  name = target; sub(/^[<"]/, "", name); sub(/[>"].*$/, "", name)

  if (name ~ /(^|\/)\.\.?\//) { fail(where, "climbs out of its folder: " target); next }

  game = index(file, "src/") == 1 || file == "tools/kel_script_main.cpp"
  if (!game) next
  from = file == "src/main.cpp" || file == "src/main_web.cpp" ? "main" : \
         file == "tools/kel_script_main.cpp" ? "script" : roomOf(substr(file, 5))
  if (from == "") { fail(where, "lies in no room of the layer table"); next }

  if (name ~ /^SDL/ && from != "platform/sdl")
    fail(where, "includes SDL outside platform/sdl: " target)
  if (!quoted) next
  to = roomOf(name)
  if (to == "") { fail(where, "names no room from src/: " target); next }
  if (!((from, to) in allowed) && !((from, name) in allowed)) fail(where, from " includes " to ", not below it: " target)
}
END { exit bad }
'
