#!/usr/bin/env bash
# Renders the dealt table through the game itself (automation mode, offscreen)
# into assets/previews/: landscape right-handed and portrait left-handed.
#   tools/render_table_previews.sh [path/to/freecell]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/freecell}
[[ -x "$bin" ]] || { echo "no $bin: build it first (scripts/run-game.sh builds it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

render() {  # data dir, output, commands before the deal...
  local dir=$1 out=$2
  shift 2
  # The program writes no screenshot into its own asset folder: the picture
  # is taken beside the data directory and moved in.
  { printf '%s\n' "$@"; printf '%s\n' '{"cmd":"advance","seconds":6}' \
      "{\"cmd\":\"screenshot\",\"path\":\"$dir.png\"}" '{"cmd":"quit"}'; } |
    "$bin" --automation --headless --data-dir "$dir" --assets "$root/assets" >/dev/null
  mv "$dir.png" "$out"
}

mkdir -p "$work/land" "$work/port"
render "$work/land" "$root/assets/previews/engine_table_landscape.png"
# Left hand: the settings store's own schema, with the hand preset.
sqlite3 "$work/port/settings.sqlite" \
  "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type BETWEEN 1 AND 4), value) WITHOUT ROWID;
   PRAGMA user_version=1; INSERT INTO settings VALUES('operate_mode',2,2);"
render "$work/port" "$root/assets/previews/engine_table_portrait_left.png" '{"cmd":"resize","width":720,"height":1280}'
echo "wrote assets/previews/engine_table_landscape.png and engine_table_portrait_left.png"
