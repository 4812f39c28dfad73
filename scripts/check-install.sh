#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and starts the installed program
# from an empty folder, far from the sources: it must find its own assets and
# deal a table, and its menu entry must start it by the path it was installed
# at (the prefix has a space in it, which the entry has to quote).
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-install.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix="$work/the prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/freecell share/freecell/csv/language.csv share/applications/org.freecell.FreeCell.desktop \
         share/metainfo/org.freecell.FreeCell.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.freecell.FreeCell.svg \
         share/icons/hicolor/16x16/apps/org.freecell.FreeCell.png \
         share/icons/hicolor/256x256/apps/org.freecell.FreeCell.png \
         share/man/man6/freecell.6.gz share/doc/freecell/copyright share/doc/freecell/changelog.gz; do
  [[ -e "$prefix/$f" ]] || { echo "not installed: $f" >&2; exit 1; }
done
exec_line=$(grep '^Exec=' "$prefix/share/applications/org.freecell.FreeCell.desktop")
if [[ $exec_line != "Exec=\"$prefix/bin/freecell\"" ]]; then
  echo "the menu entry does not start the installed program: $exec_line" >&2
  exit 1
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/org.freecell.FreeCell.desktop"
fi

mkdir "$work/empty"
cd "$work/empty"
# Under a sanitizer build Mesa's process-long blocks show up as leaks from an
# unloaded module; the game code is leak-checked in process by the tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(printf '%s\n' '{"cmd":"advance","seconds":6}' '{"cmd":"state"}' '{"cmd":"quit"}' |
  "$prefix/bin/freecell" --automation --headless --data-dir "$work/data" 2>"$work/stderr")
if ! grep -qF "assets in $prefix/share/freecell" "$work/stderr"; then
  echo "the installed program did not use its own assets:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
state=$(printf '%s\n' "$out" | sed -n 2p)
cards=$(printf '%s\n' "$state" | grep -o '"face"' | wc -l)
if ! printf '%s' "$state" | grep -q '"gameState":3' || [[ $cards -ne 52 ]]; then
  echo "no dealt table from the installed program (cards: $cards):" >&2
  printf '%s\n' "$out" >&2
  exit 1
fi
echo "installed tree deals a table of $cards cards"
