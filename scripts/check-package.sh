#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: the program, the
# assets, the menu entry, the icons and the AppStream metadata are in it, its
# dependencies name the libraries it runs on, and the menu entry and the
# metadata pass their validators. With OUT_DIR the checked package is left
# there.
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
for f in ./usr/bin/freecell ./usr/share/freecell/csv/language.csv ./usr/share/freecell/GameScene/game.plist \
         ./usr/share/freecell/freecell_icon.png \
         ./usr/share/applications/org.freecell.FreeCell.desktop ./usr/share/metainfo/org.freecell.FreeCell.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.freecell.FreeCell.svg; do
  grep -qxF "$f" <<<"$contents" || fail "no $f"
done
for size in 16 22 24 32 48 64 128 256; do
  f=./usr/share/icons/hicolor/${size}x${size}/apps/org.freecell.FreeCell.png
  grep -qxF "$f" <<<"$contents" || fail "no $f"
done
if grep -q "share/freecell/previews" <<<"$contents"; then fail "the asset previews are documentation, not data"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libmpg123-0 libsqlite3-0 libfreetype6 libtinyxml2 zlib1g \
           libgles2 libegl1 fonts-wqy-microhei; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.freecell.FreeCell.desktop"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/org.freecell.FreeCell.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.freecell.FreeCell.metainfo.xml"
if [[ -n "$out" ]]; then
  mkdir -p "$out"
  cp "$deb" "$out/"
fi
echo "package $(basename "$deb") holds the program, its assets, menu entry, icons and metadata"
