#!/usr/bin/python3
"""Lays out the browser version's asset package.

    package-assets.py --assets assets --font wqy-microhei.ttc --out build/web/package

writes OUT/root/assets/ (the asset set without its previews and notes) and
OUT/root/fonts/freecell-font.ttf, the font cut down to the characters the
game can show: every character of the asset set's texts (the language and
style tables, the layouts) and printable ASCII (numbers, the deal entry's
typing). The whole font is 5.2 MB, half of what the page would otherwise
download; the subset keeps the same outlines and metrics, so the table is
laid out and drawn as on the desktop. OUT/assets.stamp marks a finished run.
"""

import argparse
import pathlib
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

LEFT_OUT_DIRS = {"previews"}
LEFT_OUT_SUFFIXES = {".md"}
TEXT_SUFFIXES = {".csv", ".csb", ".json", ".plist"}
# Shown by the program itself rather than by a table: the ellipsis of a
# fitted label and the suit signs.
EXTRA = "\u2026\u2014\u2660\u2663\u2665\u2666\u00b7"


def copy_assets(src: pathlib.Path, dst: pathlib.Path) -> str:
    text = set(chr(c) for c in range(0x20, 0x7F)) | set(EXTRA)
    if dst.exists():
        shutil.rmtree(dst)
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        if rel.parts[0] in LEFT_OUT_DIRS or path.suffix in LEFT_OUT_SUFFIXES or not path.is_file():
            continue
        out = dst / rel
        out.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(path, out)
        if path.suffix in TEXT_SUFFIXES:
            text |= set(path.read_text(encoding="utf-8", errors="ignore"))
    return "".join(sorted(c for c in text if c.isprintable()))


def subset_font(font_path: pathlib.Path, characters: str, out: pathlib.Path) -> None:
    if font_path.suffix.lower() == ".ttc":
        font = TTCollection(str(font_path)).fonts[0]
    else:
        font = TTFont(str(font_path))
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(text=characters)
    subsetter.subset(font)
    out.parent.mkdir(parents=True, exist_ok=True)
    font.save(str(out))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", required=True, type=pathlib.Path)
    parser.add_argument("--font", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if not (args.assets / "csv" / "language.csv").is_file():
        print(f"package-assets: {args.assets} holds no asset set", file=sys.stderr)
        return 1
    if not args.font.is_file():
        print(f"package-assets: the font {args.font} is missing (fonts-wqy-microhei)", file=sys.stderr)
        return 1
    root = args.out / "root"
    characters = copy_assets(args.assets, root / "assets")
    subset_font(args.font, characters, root / "fonts" / "freecell-font.ttf")
    (args.out / "assets.stamp").write_text(f"{len(characters)} characters\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
