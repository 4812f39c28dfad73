#!/usr/bin/python3
"""Regenerates every asset of the game under assets/ and checks the result.

    /usr/bin/python3 tools/generate_assets.py            # everything
    /usr/bin/python3 tools/generate_assets.py --no-sound # skip the slower audio
    /usr/bin/python3 tools/generate_assets.py --check    # only validate what is there
    /usr/bin/python3 tools/generate_assets.py --icons    # only the program's icons

Needs Debian's python3-pil, python3-numpy, python3-cairo, sox, lame and the
DejaVu and WenQuanYi fonts (scripts/install-deps.sh --generator). The output
is deterministic: a rebuild writes the same files.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen import (cards, icon, layouts, manifest, particles, pictures, previews, sheets, sounds,  # noqa: E402
                      tables, thumbs, translations, ui, validate)
from assetgen.common import ASSETS_DIR, asset_path, save_jpeg, save_png  # noqa: E402


def log(msg, t0=[time.time()]):
    print("[%5.1fs] %s" % (time.time() - t0[0], msg), flush=True)


def build_pictures():
    desks = {}
    for d in pictures.DESK_STYLES:
        img = d.make()
        save_jpeg(img, asset_path(d.texture), quality=84)
        desks[d.id] = img
    save_jpeg(pictures.page_background(), asset_path("set_background.jpg"), quality=88)
    save_png(pictures.pile_of_gold(), asset_path("pile_of_gold.png"))
    save_png(pictures.gold_coin(), asset_path("gold_animation.png"))
    save_png(pictures.logo(), asset_path("logo_solitaire.png"))
    save_png(pictures.yellow_box(), asset_path("card_yellow_box.png"))
    for s in range(1, 5):
        save_png(pictures.effect_suit(s), asset_path("effect/suit_%d.png" % s))
    save_png(pictures.win_halo(), asset_path("GameScene/win_halo.png"))
    save_png(ui.combo_digits(), asset_path("GameScene/combo_digits.png"))
    return desks


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--no-sound", action="store_true", help="keep the existing sounds")
    ap.add_argument("--no-previews", action="store_true", help="skip the preview pictures")
    ap.add_argument("--check", action="store_true", help="only validate the existing asset set")
    ap.add_argument("--icons", action="store_true", help="only draw the program's icons")
    args = ap.parse_args()

    if args.icons:
        icon.write_all(ASSETS_DIR)
        log("icons")
        return 0

    if not args.check:
        key = sheets.read_texture_key()
        log("card faces and backs")
        parts = {}
        for style in cards.FACE_STYLES:
            parts.update(cards.face_parts(style))
        poker = dict(parts)
        for b in cards.BACK_STYLES:
            poker[b.frame] = cards.back_picture(b)
        packed, _ = sheets.write_sheet(poker, "poker/poker.plist", key)
        log("poker sheet %dx%d, %d frames" % (packed.size + (len(poker),)))

        log("table backgrounds and pictures")
        desks = build_pictures()

        log("interface sheet")
        game = ui.game_sheet_frames()
        felt = desks[1]
        for style in cards.FACE_STYLES:
            game["preview_face_%d.png" % style.id] = thumbs.face_thumb(parts, style.id, felt)
        for b in cards.BACK_STYLES:
            game["preview_back_%d.png" % b.id] = thumbs.back_thumb(b)
        for d in pictures.DESK_STYLES:
            game["preview_desk_%d.png" % d.id] = thumbs.desk_thumb(desks[d.id])
        packed, _ = sheets.write_sheet(game, "GameScene/game.plist", key)
        log("game sheet %dx%d, %d frames" % (packed.size + (len(game),)))

        layouts.write_all()
        tables.write_all(layouts.face_layout_name)
        particles.write_all()
        manifest.write()
        log("layouts, tables, particles, manifest")
        icon.write_all(ASSETS_DIR)
        log("icons")
        if not args.no_sound:
            sounds.write_all()
            log("sounds")

    faults, total = validate.run()
    for f in faults:
        print("FAULT " + f)
    log("checked: %d faults, %.1f MB of assets" % (len(faults), total / 1e6))
    if faults:
        return 1
    if not args.check and not args.no_previews:
        previews.write_all()
        log("previews")
    return 0


if __name__ == "__main__":
    sys.exit(main())
