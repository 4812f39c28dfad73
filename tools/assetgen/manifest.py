"""tools/asset_manifest.json: the names the game forms, for the tests to walk."""
from . import cards, layouts, pictures, sounds, tables, translations
from .common import TOOLS_DIR, write_json

SHEETS = ["GameScene/game.plist", "poker/poker.plist"]

# Pictures the game loads as plain files (not sprite frames).
PLAIN_PICTURES = (["set_background.jpg", "pile_of_gold.png", "gold_animation.png", "logo_solitaire.png",
                   "card_yellow_box.png"] + ["effect/suit_%d.png" % s for s in range(1, 5)])

# The sound list of the loading scene, in its preload order, then the music.
SOUNDS = (["sound/Arrangement.mp3", "sound/Licensing.mp3", "sound/Recycling.mp3", "sound/Right.mp3",
           "sound/Win.mp3", "sound/Wrong.mp3", "sound/Button.mp3", "sound/Tip_close.mp3", "sound/Tip_open.mp3"]
          + ["sound/score_collect_%d.mp3" % k for k in range(1, 11)] + ["sound/Collect.mp3", "sound/Start.mp3"])
MUSIC = "sound/background.mp3"

# Language ids the game asks for, grouped as the screens use them.
LANGUAGE_IDS = sorted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 138, 20, 21, 22, 30, 31, 32,
                       114, 40, 41, 42, 43, 110, 52, 131, 60, 61, 62, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
                       82, 81, 92, 90, 91, 100, 101, 112, 113, 115, 116, 135, 136, 137,
                       150, 151, 152, 153, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 220,
                       230, 231, 232, 233, 234, 235, 236, 250, 251, 260, 300, 301,
                       200, 201, 204, 205, 206, 207, 320, 321, 322, 323, 324})
# 203 names the collected cards through one %s; the generator checks its
# slots against the English text.
FORMAT_SLOTS = {135: 2, 43: 1, 190: 1, 230: 1}


def code_frames():
    """Every sprite-frame name the game can form from the tables and its own constants."""
    names = ["undo_button.png", "undo_button_grey.png", "redo_button.png", "redo_button_grey.png",
             "open_button.png", "off_button.png",
             "combo_5_points.png", "combo_10_points.png"]
    for style in cards.FACE_STYLES:
        p = style.prefix
        names.append("preview_face_%d.png" % style.id)
        for s in range(1, 5):
            names += [p + "card_type_%d.png" % s, p + "card_middle_%d.png" % s, p + "card_type_big_%d.png" % s]
        for f in range(1, 14):
            names += [p + "black_%d.png" % f, p + "red_%d.png" % f]
        if style.id != 4:
            names += [p + "people_%d_%d.png" % (s, f) for s in range(1, 5) for f in (11, 12, 13)]
    for b in cards.BACK_STYLES:
        names += [b.frame, "preview_back_%d.png" % b.id]
    for d in pictures.DESK_STYLES:
        names.append("preview_desk_%d.png" % d.id)
    return names


def build():
    lk = layouts.lookups()
    return {
        "layouts": {name: [{"path": p, "type": t} for p, t in lk[name]] for name in sorted(lk)},
        "sheets": SHEETS,
        "frames": code_frames(),
        "pictures": PLAIN_PICTURES + [d.texture for d in pictures.DESK_STYLES],
        "sounds": SOUNDS,
        "music": MUSIC,
        "particles": ["effect/down.plist"],
        "language": {"ids": LANGUAGE_IDS, "formatSlots": {str(k): v for k, v in FORMAT_SLOTS.items()},
                     "columns": tables.LANGUAGE_COLUMNS, "counted": sorted(translations.PLURAL_IDS)},
        "styles": {
            "cardstyle": [{"id": s.id, "layout": layouts.face_layout_name(s), "prefix": s.prefix,
                           "figures": bool(s.people)} for s in cards.FACE_STYLES],
            "cardbackstyle": [{"id": b.id, "texture": b.frame, "unlockWins": b.wins} for b in cards.BACK_STYLES],
            "desktopstyle": [{"id": d.id, "texture": d.texture, "unlockWins": d.wins} for d in pictures.DESK_STYLES],
            "unlockWins": tables.UNLOCK_WINS,
            "customBackgroundId": 9,
            "maxBackgroundId": 100,
        },
    }


def write():
    data = build()
    write_json(TOOLS_DIR + "/asset_manifest.json", data)
    return data
