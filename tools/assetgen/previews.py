"""Preview pictures under assets/previews/: contact sheets of the card faces,
backs and tables, the interface frames, and the table and every dialog laid
out the way the game lays them out (rendered by render.py)."""
import copy
import math
import os
import random

from PIL import Image, ImageDraw

from . import cards, layouts, pictures, tables
from .common import ASSETS_DIR, CARD_H, CARD_W, DENSITY, save_png
from .compose import compose_face
from .render import Assets, Renderer, find, font

OUT = os.path.join(ASSETS_DIR, "previews")
LANG_COL = {"zh_CN": 1, "en": 2, "zh_TW": 3}


def tr(i, lang="en"):
    return tables.LANGUAGE[i][LANG_COL[lang]]


def _save(img, name):
    # Whole-window shots are kept at one pixel per design unit to keep the
    # repository small; the contact sheets stay at full density to judge sharpness.
    if name.startswith(("table_landscape", "table_portrait", "table_tips", "dialog_", "splash_")):
        img = img.resize((img.width // DENSITY, img.height // DENSITY), Image.LANCZOS)
    img.save(os.path.join(OUT, name), "PNG", optimize=True)


def _label(sheet, text, x, y, size=26, fill=(255, 255, 255)):
    ImageDraw.Draw(sheet).text((x, y), text, font=font(size), fill=fill)


# ---------------------------------------------------------------------------
# Contact sheets


def faces_sheet(a, style):
    cw, ch = CARD_W * DENSITY, CARD_H * DENSITY
    pad = 16
    sheet = Image.new("RGBA", (13 * (cw + pad) + pad, 4 * (ch + pad) + pad + 50), (28, 98, 64, 255))
    _label(sheet, "Card faces, style %d (%s)" % (style.id, style.title), pad, 10, 30)
    for s in range(1, 5):
        for f in range(1, 14):
            sheet.alpha_composite(compose_face(a.frames, style.id, f, s),
                                  (pad + (f - 1) * (cw + pad), 50 + pad + (s - 1) * (ch + pad)))
    _save(sheet.convert("RGB"), "faces_style_%d.png" % style.id)


def backs_sheet(a):
    cw, ch = CARD_W * DENSITY, CARD_H * DENSITY
    pad = 24
    sheet = Image.new("RGBA", (8 * (cw + pad) + pad, ch + 2 * pad + 90), (28, 98, 64, 255))
    _label(sheet, "Card backs (id, wins to unlock)", pad, 10, 30)
    for i, b in enumerate(cards.BACK_STYLES):
        x = pad + i * (cw + pad)
        sheet.alpha_composite(a.frames[b.frame], (x, 60))
        _label(sheet, "%d  (%d)" % (b.id, b.wins), x + 50, 70 + ch, 24)
    _save(sheet.convert("RGB"), "card_backs.png")


def tables_sheet(a):
    tw = 560
    pad = 20
    sheet = Image.new("RGB", (4 * (tw + pad) + pad, 2 * (tw * 9 // 16 + pad + 40) + 60), (30, 30, 34))
    _label(sheet, "Table backgrounds (id, wins to unlock); landscape crop", pad, 10, 30)
    for i, d in enumerate(pictures.DESK_STYLES):
        img = a.picture({"file": d.texture}).convert("RGB")
        crop = img.crop((0, img.height - img.width * 720 // 1280, img.width, img.height)).resize(
            (tw, tw * 9 // 16), Image.LANCZOS)
        x = pad + (i % 4) * (tw + pad)
        y = 60 + (i // 4) * (tw * 9 // 16 + pad + 40)
        sheet.paste(crop, (x, y))
        _label(sheet, "%d  %s  (%d)" % (d.id, d.title, d.wins), x, y + tw * 9 // 16 + 4, 24)
    _save(sheet, "table_backgrounds.png")


def frames_sheet(a, names, title, out, bg=(28, 98, 64, 255), width=2000):
    pad = 14
    x, y, row_h = pad, 60, 0
    placed = []
    for n in names:
        img = a.frames[n]
        if x + img.width + pad > width:
            x, y, row_h = pad, y + row_h + pad + 26, 0
        placed.append((n, img, x, y))
        x += img.width + pad
        row_h = max(row_h, img.height)
    sheet = Image.new("RGBA", (width, y + row_h + pad + 30), bg)
    _label(sheet, title, pad, 10, 30)
    for n, img, x0, y0 in placed:
        sheet.alpha_composite(img, (x0, y0))
        _label(sheet, n.replace(".png", ""), x0, y0 + img.height + 2, 14, (230, 230, 230))
    _save(sheet.convert("RGB"), out)


# ---------------------------------------------------------------------------
# The table


LAYOUT_X = {  # the table's placement constants: offsets from W/2
    (True, True): {"help": 39.0, "down": -569.0, "move": -569.0},
    (True, False): {"help": -569.0, "down": 39.0, "move": -569.0},
    (False, True): {"help": 2.0, "down": -350.0, "move": -350.0},
    (False, False): {"help": -350.0, "down": 2.0, "move": -350.0},
}


def _file(landscape, kind, right):
    tag = "H" if landscape else "V"
    return "GameScene/%s_%s%s.csb" % (kind, tag, "_R" if right else "")


def _set_text(root, path, value):
    find(root, path)["text"] = value


def table_scene(a, landscape, right=True, style=1, back=1, desk=1, lang="en", midgame=True, menu=True):
    W, H = (1280, 720) if landscape else (720, 1280)
    r = Renderer(a, W, H)
    table = a.layout(_file(landscape, "GameScene", right))
    bg = find(table, "back")
    desk_file = pictures.DESK_STYLES[desk - 1].texture
    bg["image"] = {"file": desk_file, "kind": "file"}
    pic = a.picture(bg["image"])
    pw, ph = pic.width / DENSITY, pic.height / DENSITY
    s = W / pw if landscape else H / ph
    bg["size"] = [s * pw, s * ph]
    bg["position"] = [s * pw / 2, s * ph / 2]
    head = a.layout("GameScene/Head_%s.csb" % ("H" if landscape else "V"))
    hh = find(head, "head")["size"][1]
    f, m, rgap, gap = (1.0, 0, 8, 60) if landscape else (0.88, 5, 15, 8)
    top = H - hh - m
    cont = {n: find(bg, n) for n in ("help", "down", "move")}
    cont["help"]["position"] = [W / 2 + LAYOUT_X[(landscape, right)]["help"], top - f * cont["help"]["size"][1]]
    cont["down"]["position"] = [W / 2 + LAYOUT_X[(landscape, right)]["down"], top - f * cont["down"]["size"][1]]
    cont["move"]["position"] = [W / 2 + LAYOUT_X[(landscape, right)]["move"],
                                top - f * cont["down"]["size"][1] - rgap - f * cont["move"]["size"][1]]
    for c in cont.values():
        c["scale"] = f
        for i, cell in enumerate(c["children"]):
            cw, ch = cell.get("size", [CARD_W, CARD_H])
            cell["position"] = [cw / 2 + i * (gap + cw), ch / 2]
    r.draw(table)

    def cell_centre(group, n):
        c = cont[group]
        x, y = c["position"]
        return x + f * (CARD_W / 2 + (n - 1) * (gap + CARD_W)), y + f * CARD_H / 2

    deck = [(face, suit) for suit in range(1, 5) for face in range(1, 14)]
    random.Random(20240 + style).shuffle(deck)
    down = {1: [], 2: [], 3: [], 4: []}
    helpc = {}
    if midgame:
        for d, cards_ in ((1, [(1, 4), (2, 4), (3, 4)]), (2, [(1, 3)]), (4, [(1, 1), (2, 1)])):
            down[d] = cards_
        helpc = {2: (13, 2), 4: (7, 3)}
    used = {c for v in down.values() for c in v} | set(helpc.values())
    rest = [c for c in deck if c not in used]
    cols = [[] for _ in range(8)]
    for k, c in enumerate(rest):
        cols[k % 8].append(c)
    if midgame:
        # A few ordered runs, as a game in progress has them.
        cols[2] += [(12, 2), (11, 3), (10, 4)]
        for col in cols:
            for c in ((12, 2), (11, 3), (10, 4)):
                if c in col[:-3] or (col is not cols[2] and c in col):
                    col.remove(c)
    for n, col in enumerate(cols, start=1):
        x, y = cell_centre("move", n)
        k = len(col) - 1
        g = min(abs(int(y - 150)) / k, 40.0) if k > 0 else 40.0
        for i, (face, suit) in enumerate(col):
            r.picture_at(compose_face(a.frames, style, face, suit), x, y - i * g * f, f)
    for n, pile in down.items():
        if pile:
            face, suit = pile[-1]
            x, y = cell_centre("down", n)
            r.picture_at(compose_face(a.frames, style, face, suit), x, y, f)
    for n, (face, suit) in helpc.items():
        x, y = cell_centre("help", n)
        r.picture_at(compose_face(a.frames, style, face, suit), x, y, f)
    _set_text(head, "head/score", "%s %d" % (tr(1, lang), 70 if midgame else 0))
    _set_text(head, "head/time", "%s %s" % (tr(2, lang), " 03:12" if midgame else " 00:00"))
    _set_text(head, "head/step", "%s %d" % (tr(3, lang), 37 if midgame else 0))
    r.draw(head)
    if menu:
        mroot = a.layout(_file(landscape, "Menu", right))
        bar = find(mroot, "menu")
        for b, tid in (("back", 4), ("redo", 220), ("tip", 5), ("prop", 6), ("start", 7), ("theme", 8),
                       ("seting", 9)):
            _set_text(bar, b + "/Label", tr(tid, lang))
        # Nothing undone yet: redo is grey, and undo too before the first move.
        find(bar, "redo")["normal"] = {"file": "redo_button_grey.png", "kind": "plist"}
        find(bar, "redo/Label")["color"] = [74, 74, 74]
        if not midgame:
            find(bar, "back")["normal"] = {"file": "undo_button_grey.png", "kind": "plist"}
            find(bar, "back/Label")["color"] = [74, 74, 74]
        wall = a.layout("GameScene/appwall.csb")
        bw, bh = a.frames["appwall_button.png"].width / DENSITY, a.frames["appwall_button.png"].height / DENSITY
        mh = bar["size"][1]
        wx = W - 20 - bw / 2 if (not landscape or not right) else 20 + bw / 2
        wall["position"] = [wx, mh + 10 + bh / 2]
        _set_text(wall, "back/red/num", "3")
        bar["children"].append(wall)
        r.draw(mroot)
    return r


# ---------------------------------------------------------------------------
# Dialogs


def _page(a, file_, landscape, title_id, lang):
    W, H = (1280, 720) if landscape else (720, 1280)
    root = a.layout(file_)
    root["position"] = [W / 2, H / 2]
    back = find(root, "back")
    back["size"] = [W, H]
    head = find(back, "head")
    hh = head["size"][1]
    head["position"] = [W / 2, H - hh / 2]
    _set_text(back, "head/title", tr(title_id, lang))
    return root, back, W, H, hh


def settings_page(a, landscape, lang):
    tag = "H" if landscape else "V"
    root, back, W, H, hh = _page(a, "GameScene/Setting_%s.csb" % tag, landscape, 9, lang)
    btn = find(back, "btn_count")
    bh = btn["size"][1]
    _set_text(btn, "Label_8", tr(18, lang))
    lb = find(back, "list_back")
    g = 10 if landscape else 60
    lh = H - hh - bh - 110 - 5 - g
    lb["size"] = [lb["size"][0], lh]
    lst = find(lb, "list")
    lst["size"] = [lb["size"][0] - 4, lh - 20]
    lst["position"] = [2, 10]
    lb["position"] = [W / 2, H - hh - 5 - lh / 2]
    btn["position"] = [btn["position"][0], 110 + bh / 2]
    row = find(a.layout("GameScene/ItemNomal%s.csb" % ("_L" if landscape else "")), "back")
    values = ((10, True), (11, True), (19, True), (138, False), (13, False))
    items = []
    for tid, on in values:
        it = copy.deepcopy(row)
        _set_text(it, "title", tr(tid, lang))
        find(it, "op")["image"] = {"file": "open_button.png" if on else "off_button.png", "kind": "plist"}
        items.append(it)
    orient = find(a.layout("GameScene/ItemOrientation_%s.csb" % tag), "back")
    _set_text(orient, "title", tr(14, lang))
    for name, tid in (("check_auto", 15), ("check_port", 17), ("check_land", 16)):
        _set_text(orient, "check/%s/Label" % name, tr(tid, lang))
    items.append(orient)
    lst["children"] = items
    return root


def style_page(a, landscape, lang):
    tag = "H" if landscape else "V"
    root, back, W, H, hh = _page(a, "GameScene/Style_%s.csb" % tag, landscape, 8, lang)
    outer = find(back, "list")
    oh = H - hh - 10 - 110
    outer["size"] = [outer["size"][0], oh]
    outer["position"] = [outer["position"][0], H - hh - 10 - oh]
    page_t = find(a.layout("GameScene/Style_item%s.csb" % ("_H" if landscape else "")), "back")
    item_t = find(a.layout("GameScene/theme_item.csb"), "back")
    wins = 4
    pages = []
    for title, rows, kind in ((40, cards.FACE_STYLES, "face"), (41, cards.BACK_STYLES, "back"),
                              (42, pictures.DESK_STYLES, "desk")):
        page = copy.deepcopy(page_t)
        _set_text(page, "Label", tr(title, lang))
        if kind == "face":
            find(page, "left")["visible"] = False
            find(page, "right")["visible"] = False
        lst = find(page, "list")
        lst["children"] = []
        for row in rows:
            it = copy.deepcopy(item_t)
            pic = find(it, "back")
            pic["image"] = {"file": "preview_%s_%d.png" % (kind, row.id), "kind": "plist"}
            need = getattr(row, "wins", 0)
            find(pic, "select")["visible"] = row.id == (2 if kind == "face" else 1)
            if kind != "face":
                find(pic, "lock")["visible"] = wins < need
                find(pic, "new")["visible"] = need > 0 and wins >= need and row.id == 4
            lst["children"].append(it)
        if kind == "desk":
            photo = copy.deepcopy(item_t)
            pic = find(photo, "back")
            pic["image"] = {"file": "preview_desk_6.png", "kind": "plist"}
            find(pic, "delete")["visible"] = True
            add = copy.deepcopy(item_t)
            find(add, "back")["visible"] = False
            find(add, "add")["visible"] = True
            lst["children"] += [photo, add]
            # The game scrolls this list to its right end.
            lw = lst["size"][0]
            total = sum(layouts.THEME_ITEM_W + lst.get("itemMargin", 0) for _ in lst["children"])
            if total > lw:
                lst["children"] = lst["children"][-int(lw // (layouts.THEME_ITEM_W + lst["itemMargin"])):]
        pages.append(page)
    outer["children"] = pages
    return root


def statistics_page(a, landscape, lang):
    root, back, W, H, hh = _page(a, "GameScene/tongji_%s.csb" % ("V_H" if landscape else "V"), landscape, 70, lang)
    ok = find(back, "btn_ok")
    bh = ok["size"][1]
    _set_text(back, "btn_reset/Label", tr(79, lang))
    _set_text(back, "btn_ok/Label", tr(80, lang))
    for b in ("btn_reset", "btn_ok"):
        n = find(back, b)
        n["position"] = [n["position"][0], 120 + bh / 2]
    lb = find(back, "list_back")
    g = 10 if landscape else 20
    lh = H - hh - bh - 120 - 5 - g
    lb["size"] = [lb["size"][0], lh]
    lst = find(lb, "list")
    lst["size"] = [lb["size"][0] - 4, lh - 20]
    lb["position"] = [W / 2, H - hh - 5 - lh / 2]
    row = find(a.layout("GameScene/tongji_item%s.csb" % ("_H" if landscape else "")), "back")
    values = ((71, "42"), (72, "27"), (73, "3"), (82, "8"), (74, "64.29%"), (75, "84"), (76, " 02:05"),
              (77, "1580"), (78, "31260"))
    items = []
    for tid, v in values:
        it = copy.deepcopy(row)
        _set_text(it, "title", tr(tid, lang))
        _set_text(it, "value", v)
        items.append(it)
    lst["children"] = items
    return root


def drop_in(a, file_, texts, W, H, y=None):
    root = a.layout(file_)
    back = find(root, "back")
    root["position"] = [W / 2, H / 2 if y is None else y]
    for path, value in texts.items():
        _set_text(root, path, value)
    return root


def dialogs(a):
    shots = []
    for landscape in (True, False):
        tag = "landscape" if landscape else "portrait"
        W, H = (1280, 720) if landscape else (720, 1280)
        lang = "en" if landscape else "zh_CN"

        def over(mask_opacity, root, name, table_kw=None):
            r = table_scene(a, landscape, lang=lang, **(table_kw or {}))
            if mask_opacity:
                r.mask(mask_opacity)
            r.draw(root)
            shots.append((name + "_" + tag, r.image()))

        r = Renderer(a, W, H)
        r.draw(settings_page(a, landscape, lang))
        shots.append(("dialog_settings_" + tag, r.image()))
        r = Renderer(a, W, H)
        r.draw(style_page(a, landscape, lang))
        shots.append(("dialog_style_" + tag, r.image()))
        r = Renderer(a, W, H)
        r.draw(statistics_page(a, landscape, lang))
        shots.append(("dialog_statistics_" + tag, r.image()))

        go = a.layout("GameScene/Gameover_%s.csb" % ("H" if landscape else "V"))
        h = find(go, "back")["size"][1]
        go["position"] = [W / 2, h / 2 + 100 if landscape else H / 2]
        for path, v in (("back/move_label", tr(3, lang)), ("back/time_label", tr(2, lang)),
                        ("back/todaybest_label", tr(20, lang)), ("back/record_label", tr(21, lang)),
                        ("back/btn_new/Label", tr(22, lang)), ("back/head/score", "1260")):
            _set_text(go, path, v)
        over(150, go, "dialog_win")
        over(150, drop_in(a, "GameScene/Exit.csb", {"back/text": tr(90, lang), "back/btn_cancel/label": tr(91, lang),
                                                    "back/btn_use/label": tr(92, lang)}, W, H), "dialog_exit")
        over(150, drop_in(a, "GameScene/DialogReset.csb", {"back/text": tr(81, lang),
                                                           "back/btn_close/Label": tr(79, lang),
                                                           "back/btn_open/Label": tr(92, lang)}, W, H),
             "dialog_reset")
        over(150, drop_in(a, "GameScene/unlock.csb", {"back/text": tr(60, lang), "back/btn_close/Label": tr(61, lang),
                                                      "back/btn_open/Label": tr(62, lang)}, W, H), "dialog_unlock")

        def popup(file_, button, texts):
            root = a.layout(file_)
            bx = layouts.menu_button_x(landscape, True, button)
            root["position"] = [bx, 20 + layouts.MENU_H / 2 + 70]
            for path, v in texts.items():
                _set_text(root, path, v)
            return root

        over(90, popup("GameScene/Prop_H_R.csb", "prop", {"back/text": tr(30, lang),
                                                          "back/btn_cancel/label": tr(31, lang),
                                                          "back/btn_use/label": tr(32, lang)}), "dialog_prop")
        over(90, popup(_file(landscape, "StartOpition", True), "start", {"btn_start/Label": tr(131, lang),
                                                                          "btn_replay/Label": tr(52, lang)}),
             "dialog_newgame")
        # Floating messages and the combo display on the table.
        r = table_scene(a, landscape, lang=lang, style=3 if landscape else 2, back=2, desk=3 if landscape else 2)
        tip = a.layout("GameScene/move_tips.csb")
        msg = tr(137, lang)
        _set_text(tip, "text", msg)
        tw = font(26 * DENSITY).getlength(msg) / DENSITY
        find(tip, "back")["size"] = [tw + 100, find(tip, "back")["size"][1]]
        tip["position"] = [W / 2, H / 2 - 140]
        r.draw(tip)
        combo = a.layout("GameScene/combo.csb")
        find(combo, "back/L_atlas")["text"] = "3"
        combo["position"] = [W / 2, H / 2 + 40]
        r.draw(combo)
        shots.append(("table_tips_combo_" + tag, r.image()))
    return shots


def splash(a, landscape):
    W, H = (1280, 720) if landscape else (720, 1280)
    r = Renderer(a, W, H)
    bg = a.picture({"file": "set_background.jpg"})
    w, h = bg.width / DENSITY, bg.height / DENSITY
    s = H / h if not landscape else W / w
    r.picture_at(bg, s * w / 2, H / 2, s)
    pile = a.picture({"file": "pile_of_gold.png"})
    r.picture_at(pile, W / 2, pile.height / DENSITY / 2)
    coin = a.picture({"file": "gold_animation.png"})
    r.picture_at(coin, W / 2, H / 2 + coin.height / DENSITY / 2)
    # The game draws the title in the player's language; the preview shows
    # it in English, drawn as the game draws it.
    from . import pictures, tables
    logo = pictures.logo(tables.LANGUAGE[300][2], tables.LANGUAGE[301][2])
    r.picture_at(logo, W / 2, H / 2 - logo.height / DENSITY / 2)
    return r.image()


def write_all():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))
    a = Assets()
    for style in cards.FACE_STYLES:
        faces_sheet(a, style)
    backs_sheet(a)
    tables_sheet(a)
    ui_names = sorted(n for n in a.frames if n in _game_frame_names(a) and not n.startswith("preview_"))
    frames_sheet(a, ui_names, "Interface frames (GameScene/game.plist)", "interface_frames.png")
    frames_sheet(a, sorted(n for n in a.frames if n.startswith("preview_")), "Style-dialog previews",
                 "style_previews.png")
    for landscape, name in ((True, "table_landscape.png"), (False, "table_portrait.png")):
        _save(table_scene(a, landscape).image(), name)
    _save(table_scene(a, True, right=False, style=4, back=7, desk=8, midgame=False).image(),
          "table_landscape_left_night.png")
    _save(table_scene(a, False, right=False, style=3, back=4, desk=5).image(), "table_portrait_left_royal.png")
    _save(splash(a, True), "splash_landscape.png")
    _save(splash(a, False), "splash_portrait.png")
    for name, img in dialogs(a):
        _save(img, name + ".png")


def _game_frame_names(a):
    from .validate import read_plist
    return set(read_plist(os.path.join(ASSETS_DIR, "GameScene/game.plist"))["frames"])
