#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: the program (in
# /usr/games), the assets, the menu entry, the icons, the AppStream metadata,
# the manual page, the copyright file and the changelog are in it; its
# dependencies name the libraries it links and what it opens at run time to
# draw (EGL, libGL, Mesa's drivers) and it recommends a file chooser; the menu
# entry starts the installed program; the menu entry and the metadata pass
# their validators, and lintian, where installed, reports no error and no
# warning. With OUT_DIR the checked package is left there.
#   scripts/check-package.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
fail() { echo "package: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/games/freecell ./usr/share/freecell/csv/language.csv ./usr/share/freecell/GameScene/game.plist \
         ./usr/share/freecell/freecell_icon.png \
         ./usr/share/applications/org.freecell.FreeCell.desktop ./usr/share/metainfo/org.freecell.FreeCell.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.freecell.FreeCell.svg \
         ./usr/share/man/man6/freecell.6.gz ./usr/share/doc/freecell/copyright ./usr/share/doc/freecell/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || fail "no $f"
done
for size in 16 22 24 32 48 64 128 256; do
  f=./usr/share/icons/hicolor/${size}x${size}/apps/org.freecell.FreeCell.png
  grep -qxF "$f" <<<"$contents" || fail "no $f"
done
if grep -q "share/freecell/previews" <<<"$contents"; then fail "the asset previews are documentation, not data"; fi

# Linked (found by dpkg-shlibdeps), then opened at run time: without EGL and
# Mesa's EGL there is no offscreen renderer, without libGL no window under
# X11, and without Mesa's drivers neither draws.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libjpeg62-turbo libpng16-16 libmpg123-0 libsqlite3-0 libfreetype6 "libtinyxml2-[0-9]+" zlib1g \
           libfreecell-solver0 libgles2 libegl1 libegl-mesa0 libgl1 libgl1-mesa-dri fonts-wqy-microhei; do
  grep -qE "(^|, |\| )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q zenity <<<"$recommends" || fail "Recommends names no file chooser: $recommends"

dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/org.freecell.FreeCell.desktop"
grep -qx 'Exec=/usr/games/freecell' "$entry" || fail "the menu entry does not start /usr/games/freecell: $(grep '^Exec' "$entry")"
desktop-file-validate "$entry"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/org.freecell.FreeCell.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.freecell.FreeCell.metainfo.xml"
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian reports errors or warnings"; }
  lint="lintian finds no error or warning"
else
  lint="lintian is not installed, so was not asked"
fi
if [[ -n "$out" ]]; then
  mkdir -p "$out"
  cp "$deb" "$out/"
fi
echo "package $(basename "$deb") holds the program, its assets, menu entry, icons, metadata and manual page; $lint"
