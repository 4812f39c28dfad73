"""Every layout file of the game (JSON under the names the game loads).

Positions are design units in the parent's content space (origin bottom-left,
y up). LOOKUPS lists, per file, the node paths the game finds by name (each
step a direct child) with the widget type it expects; the manifest and the
checks are built from it.
"""
from . import cards, ui
from .common import CARD_H, CARD_W, asset_path, write_json

WHITE = [255, 255, 255]
BROWN = [91, 58, 30]
DARK_GREEN = [26, 110, 62]
DARK_RED = [168, 30, 40]


def w(type_, name="", **kw):
    d = {"type": type_}
    if name:
        d["name"] = name
    for k, v in kw.items():
        if v is None:
            continue
        d[k] = v
    return d


def frame(name):
    return {"file": name, "kind": "plist"}


def file_pic(name):
    return {"file": name, "kind": "file"}


def image(name, pic, pos, size=None, nine=None, children=None, **kw):
    d = w("ImageView", name, position=list(pos), image=pic, **kw)
    if size:
        d["size"] = list(size)
    if nine:
        d["scale9"] = {"capInsets": ui.NINE_SLICE[nine]}
    if children:
        d["children"] = children
    return d


def sprite_image(name, frame_name, pos, size=None, nine=False, **kw):
    return image(name, frame(frame_name), pos, size, frame_name if nine else None, **kw)


def text(name, value, pos, size, color=None, anchor=None, h="center", v="center", area=None, **kw):
    d = w("Text", name, position=list(pos), text=value, fontSize=size, color=color or WHITE, hAlign=h, vAlign=v,
          **kw)
    if anchor:
        d["anchor"] = list(anchor)
    if area:
        d["areaSize"] = list(area)
    return d


def node(name, pos=(0, 0), size=None, children=None, **kw):
    d = w("Node", name, position=list(pos), **kw)
    if size:
        d["size"] = list(size)
    if children:
        d["children"] = children
    return d


def button(name, frame_name, pos, size=None, label=None, label_name="Label", font=28, children=None, **kw):
    d = w("Button", name, position=list(pos), normal=frame(frame_name), **kw)
    if size:
        d["size"] = list(size)
        if frame_name in ui.NINE_SLICE:
            d["scale9"] = {"capInsets": ui.NINE_SLICE[frame_name]}
    kids = []
    if label is not None:
        bw, bh = size if size else (ui.BUTTON_W, ui.BUTTON_H)
        # The pill's face sits above its 6-unit rim, so the caption is centred a little high.
        kids.append(text(label_name, label, (bw / 2, bh / 2 + 3), font))
    kids += children or []
    if kids:
        d["children"] = kids
    return d


def pill(name, color, pos, width, label, label_name="Label", font=28):
    return button(name, "btn_%s.png" % color, pos, (width, ui.BUTTON_H), label, label_name, font)


def doc(root):
    return {"version": 1, "root": root}


# ---------------------------------------------------------------------------
# The table

LAND_W, LAND_H, PORT_W, PORT_H = 1280, 720, 720, 1280
LAND_GAP, PORT_GAP = 60, 8  # the table's LAND_MOVE_DELTA and PORIT_MOVE_DELTA


def cells(count, frame_for, gap):
    kids = []
    for i in range(count):
        kids.append(sprite_image(str(i + 1), frame_for(i + 1), (CARD_W / 2 + i * (gap + CARD_W), CARD_H / 2)))
    return kids


def table_layout(landscape):
    gap = LAND_GAP if landscape else PORT_GAP
    W, H = (LAND_W, LAND_H) if landscape else (PORT_W, PORT_H)
    row4 = 4 * CARD_W + 3 * gap
    row8 = 8 * CARD_W + 7 * gap
    # Initial places only; the table moves and scales the containers itself.
    top = H - 46
    help_ = node("help", (W / 2 + (39 if landscape else 2), top - CARD_H), (row4, CARD_H),
                 cells(4, lambda n: "cell_help.png", gap))
    down = node("down", (W / 2 - (569 if landscape else 350), top - CARD_H), (row4, CARD_H),
                cells(4, lambda n: "cell_down_%d.png" % n, gap))
    move = node("move", (W / 2 - (569 if landscape else 350), top - 2 * CARD_H - 8), (row8, CARD_H),
                cells(8, lambda n: "cell_move.png", gap))
    back = image("back", file_pic("desk/desk_1.jpg"), (640, 640), touchEnabled=True, children=[help_, down, move])
    return doc(node("table", (0, 0), (W, H), [back]))


# Menu button order, left to right. The right hand keeps undo, redo and hint
# under the thumb at the right edge, redo right after undo as the desktop
# reads them; the left-handed bar is its mirror image.
MENU_RIGHT = ["start", "theme", "seting", "prop", "tip", "back", "redo"]
MENU_FRAMES = {"back": "undo_button.png", "redo": "redo_button.png", "tip": "tip_button.png",
               "prop": "prop_button.png", "start": "start_button.png", "theme": "theme_button.png",
               "seting": "setting_button.png"}
MENU_LABELS = {"back": "Undo", "redo": "Redo", "tip": "Hint", "prop": "Arrange", "start": "New Game",
               "theme": "Themes", "seting": "Settings"}
MENU_H = 84


def menu_spacing(landscape):
    # Seven tiles of 84 in the 720 units of a portrait window.
    return 104 if landscape else 98


def menu_button_x(landscape, right_handed, name):
    W = LAND_W if landscape else PORT_W
    order = MENU_RIGHT if right_handed else list(reversed(MENU_RIGHT))
    i = order.index(name)
    return W / 2 + (i - (len(order) - 1) / 2) * menu_spacing(landscape)


def menu_layout(landscape, right_handed):
    W = LAND_W if landscape else PORT_W
    sp = menu_spacing(landscape)
    kids = [sprite_image("bar", "menu_bar.png", (W / 2, MENU_H / 2), (len(MENU_RIGHT) * sp + 20, MENU_H + 4),
                         nine=True)]
    for name in (MENU_RIGHT if right_handed else list(reversed(MENU_RIGHT))):
        extra = []
        if name == "prop":
            extra = [sprite_image("red", "badge_red.png", (ui.TILE_W - 8, ui.TILE_H - 8),
                                  children=[text("num", "5", (17, 17), 17)])]
        kids.append(button(name, MENU_FRAMES[name], (menu_button_x(landscape, right_handed, name), MENU_H / 2),
                           (ui.TILE_W, ui.TILE_H), None, children=[
                               text("Label", MENU_LABELS[name], (ui.TILE_W / 2, 17), 15)] + extra))
    menu = w("Layout", "menu", position=[W / 2, 20], anchor=[0.5, 0], size=[W, MENU_H], children=kids)
    return doc(node("menuRoot", children=[menu]))


HEAD_H = 46


def head_layout(landscape):
    W, H = (LAND_W, LAND_H) if landscape else (PORT_W, PORT_H)
    xs = (0.2, 0.5, 0.8) if landscape else (0.17, 0.5, 0.83)
    labels = [text(n, t, (W * x, HEAD_H / 2 + 1), 24) for n, t, x in
              (("score", "Score 0", xs[0]), ("time", "Time 00:00", xs[1]), ("step", "Moves 0", xs[2]))]
    # The numbered deal's label, as small as the solver's mark beside it; the
    # table lays every label of the bar out for the window and the texts.
    labels.append(text("deal", "", (W * 0.95, HEAD_H / 2 + 1), 19))
    head = sprite_image("head", "head_bar.png", (W / 2, H - HEAD_H / 2 + 1), (W, HEAD_H), nine=True,
                        children=labels)
    return doc(node("headRoot", children=[head]))


def tips_layout(warn):
    back = sprite_image("back", "tips_back_warn.png" if warn else "tips_back.png", (0, 0), (420, 64), nine=True)
    return doc(node("tips", children=[back, text("text", "Tip", (0, 2), 26)]))


def combo_layout():
    kids = [
        w("TextAtlas", "L_atlas", position=[236, 50], text="1", charMap=file_pic("GameScene/combo_digits.png"),
          itemWidth=ui.COMBO_DIGIT_W * 2, itemHeight=ui.COMBO_DIGIT_H * 2, startChar="0"),
        sprite_image("num", "combo_5_points.png", (150, 4)),
    ]
    return doc(node("combo", children=[sprite_image("back", "combo_back.png", (0, 0), children=kids)]))


def appwall_layout():
    badge = sprite_image("red", "badge_red.png", (64, 64), children=[text("num", "0", (17, 17), 17)])
    return doc(node("appwall", children=[button("back", "appwall_button.png", (0, 0), children=[badge])]))


# ---------------------------------------------------------------------------
# Cards


def back_layout():
    return doc(node("poker", children=[sprite_image("back", cards.BACK_STYLES[0].frame, (0, 0))]))


def face_layout(style):
    p = style.prefix
    kids = [
        sprite_image("s_suit", p + "card_type_1.png", style.small[1]),
        sprite_image("m_suit", p + "card_middle_1.png", style.middle[1]),
        sprite_image("num", p + "black_1.png", style.num[1]),
        sprite_image("b_suit", p + "card_type_big_1.png", style.big[1]),
    ]
    return doc(node("poker", children=[sprite_image("back", p + "card_front.png", (0, 0), children=kids)]))


def face_layout_name(style):
    return "poker/poker_face_%d.csb" % style.id


# ---------------------------------------------------------------------------
# Dialogs with a dimming mask


def panel(size, children, pos=(0, 0), frame_name="dialog_panel.png"):
    return sprite_image("back", frame_name, pos, size, nine=True, touchEnabled=True, children=children)


def confirm_layout(message, left, right, names, label_name, colors):
    pw, ph = 580, 330
    kids = [
        text("text", message, (pw / 2, 196), 30, BROWN, area=(pw - 90, 150)),
        pill(names[0], colors[0], (pw / 2 - 128, 74), 220, left, label_name),
        pill(names[1], colors[1], (pw / 2 + 128, 74), 220, right, label_name),
    ]
    return doc(node("dialog", children=[panel((pw, ph), kids)]))


def unlock_layout():
    pw, ph = 580, 360
    kids = [
        sprite_image("stars", "win_stars.png", (pw / 2, ph - 6)),
        text("text", "Congratulations! You unlocked a new style.", (pw / 2, 206), 30, BROWN, area=(pw - 90, 150)),
        pill("btn_close", "orange", (pw / 2 - 128, 74), 220, "Later"),
        pill("btn_open", "green", (pw / 2 + 128, 74), 220, "Take a look"),
    ]
    return doc(node("dialog", children=[panel((pw, ph), kids)]))


def solved_layout():
    pw, ph = 580, 360
    kids = [
        text("title", "Solved", (pw / 2, ph - 58), 40, DARK_GREEN),
        text("text", "The solver played moves of this game: it does not count in your statistics.", (pw / 2, 190), 28,
             BROWN, area=(pw - 90, 110)),
        pill("btn_new", "green", (pw / 2 - 128, 74), 220, "New game"),
        pill("btn_replay", "orange", (pw / 2 + 128, 74), 220, "Replay deal"),
    ]
    return doc(node("dialog", children=[panel((pw, ph), kids)]))


def gameover_layout(landscape):
    pw, ph = 600, 410
    rows = []
    for i, (name, caption, value) in enumerate((("move", "Moves", "86"), ("time", "Time", " 03:25"),
                                                ("todaybest", "Today's best", "1260"),
                                                ("record", "Record", "1580"))):
        y = 290 - i * 52
        rows.append(text(name + "_label", caption, (70, y), 28, BROWN, anchor=(0, 0.5), h="left"))
        rows.append(text(name, value, (pw - 70, y), 30, DARK_RED if name == "record" else DARK_GREEN,
                         anchor=(1, 0.5), h="right"))
        if i < 3:
            rows.append(sprite_image("line_%d" % (i + 1), "divider.png", (pw / 2, y - 26), (pw - 120, 6)))
    head = sprite_image("head", "win_ribbon.png", (pw / 2, ph + 8), children=[
        text("score", "1260", (210, 56), 44)])
    kids = [head] + rows + [
        pill("btn_new", "green", (pw / 2, 70), 280, "New game"),
        button("btn_close", "btn_close.png", (pw - 18, ph - 18)),
    ]
    halo = image("quan", file_pic("GameScene/win_halo.png"), (0, ph / 2 + 30))
    stars = sprite_image("stars", "win_stars.png", (0, ph / 2 + 96))
    return doc(node("dialog", children=[halo, stars, panel((pw, ph), kids)]))


def popup_layout(buttons, message=None, dx=0.0, wide=False, size=None):
    """Pop-up above a menu button: the root sits 70 above the button's centre."""
    pw = 480 if wide else 430
    ph = 250 if message else 130
    if size:
        pw, ph = size
    cy = -22 + ph / 2  # the panel's lower edge clears the button's top
    kids = []
    if message:
        kids.append(text("text", message, (pw / 2, ph - 84), 24, BROWN, area=(pw - 50, 120)))
    panel_kids = list(kids)
    arrow = sprite_image("arrow", "popup_arrow.png", (pw / 2 - dx, -7))
    back = sprite_image("back", "popup_panel.png", (dx, cy), (pw, ph), nine=True, touchEnabled=True,
                        children=[arrow] + panel_kids)
    root_kids = [back]
    return back, root_kids, pw, ph, cy


# The new-game options: two rows of two pills, the deal choices above the
# ways into a deal (a number, or the solver from the position on the table).
START_OPTION_W, START_OPTION_H = 470, 214
START_OPTION_PILL_W = 210


def start_option_layout(dx):
    back, kids, pw, ph, cy = popup_layout([], dx=dx, size=(START_OPTION_W, START_OPTION_H))
    col, row = START_OPTION_PILL_W / 2 + 7, 43
    kids.append(pill("btn_start", "green", (dx - col, cy + row + 2), START_OPTION_PILL_W, "New deal", font=26))
    kids.append(pill("btn_replay", "orange", (dx + col, cy + row + 2), START_OPTION_PILL_W, "Replay", font=26))
    kids.append(pill("btn_choose", "blue", (dx - col, cy - row + 2), START_OPTION_PILL_W, "Choose deal...", font=26))
    kids.append(pill("btn_solve", "blue", (dx + col, cy - row + 2), START_OPTION_PILL_W, "Solve from here", font=26))
    return doc(node("popup", children=kids))


def prop_layout():
    back, kids, pw, ph, cy = popup_layout([], message="Use one Arrange prop?", wide=True)
    back["children"].append(pill("btn_cancel", "blue", (pw / 2 - 112, 50), 200, "Cancel", "label", 26))
    back["children"].append(pill("btn_use", "green", (pw / 2 + 112, 50), 200, "Use", "label", 26))
    return doc(node("popup", children=kids))


# ---------------------------------------------------------------------------
# Full-page dialogs


def page_head_height(landscape):
    return 76 if landscape else 84


def page_frame(landscape, title, extra):
    W, H = (LAND_W, LAND_H) if landscape else (PORT_W, PORT_H)
    hh = page_head_height(landscape)
    head = sprite_image("head", "page_head.png", (W / 2, H - hh / 2), (W, hh), nine=True, children=[
        text("title", title, (W / 2, hh / 2 + 3), 36),
        button("btn_close", "btn_close.png", (W - 50, hh / 2 + 2)),
    ])
    back = image("back", file_pic("set_background.jpg"), (0, 0), (W, H), touchEnabled=True,
                 children=[head] + extra)
    return doc(node("page", children=[back]))


def list_box(landscape, height, inner_margin=4):
    W = LAND_W if landscape else PORT_W
    lw = 900 if landscape else 690
    lst = w("ListView", "list", position=[2, 10], anchor=[0, 0], size=[lw - 4, height - 20], direction="vertical",
            itemMargin=inner_margin, clipping=True, bounce=True)
    return sprite_image("list_back", "list_panel.png", (W / 2, 400), (lw, height), nine=True, children=[lst])


def row_width(landscape):
    return (900 if landscape else 690) - 4


def setting_layout(landscape):
    W = LAND_W if landscape else PORT_W
    btn = button("btn_count", "btn_orange.png", (W / 2, 144), (300, ui.BUTTON_H), "Statistics", "Label_8")
    return page_frame(landscape, "Settings", [list_box(landscape, 460 if landscape else 900), btn])


def switch_row_layout(landscape):
    rw, rh = row_width(landscape), (68 if landscape else 84)
    back = sprite_image("back", "row_panel.png", (0, 0), (rw, rh), nine=True, children=[
        text("title", "Auto hints", (30, rh / 2), 28, BROWN, anchor=(0, 0.5), h="left"),
        sprite_image("op", "open_button.png", (rw - 74, rh / 2), touchEnabled=True),
    ])
    return doc(node("item", children=[back]))


def orientation_row_layout(landscape):
    rw = row_width(landscape)
    boxes = []
    names = (("check_auto", "Auto"), ("check_port", "Portrait"), ("check_land", "Landscape"))
    if landscape:
        rh = 68
        title_pos = (30, rh / 2)
        check = node("check", (rw - 560, 0), (560, rh))
        xs, y = (40, 210, 380), rh / 2
    else:
        rh = 136
        title_pos = (30, rh - 34)
        check = node("check", (0, 0), (rw, 76))
        xs, y = (60, 270, 480), 38
    for (name, caption), x in zip(names, xs):
        boxes.append(w("CheckBox", name, position=[x, y], background=frame("check_box.png"),
                       cross=frame("check_mark.png"), selected=name == "check_auto",
                       children=[text("Label", caption, (52, 22), 26, BROWN, anchor=(0, 0.5), h="left")]))
    check["children"] = boxes
    back = sprite_image("back", "row_panel.png", (0, 0), (rw, rh), nine=True, children=[
        text("title", "Screen orientation", title_pos, 28, BROWN, anchor=(0, 0.5), h="left"), check])
    return doc(node("item", children=[back]))


def style_layout(landscape):
    W = LAND_W if landscape else PORT_W
    pw = 1200 if landscape else 700
    lst = w("ListView", "list", position=[W / 2, 110], anchor=[0.5, 0], size=[pw, 520 if landscape else 1000],
            direction="vertical", itemMargin=12, clipping=True, bounce=True)
    return page_frame(landscape, "Themes", [lst])


THEME_ITEM_W, THEME_ITEM_H = 116, 168


def style_page_layout(landscape):
    pw = 1200 if landscape else 700
    ph = 250
    lw = pw - 140 if landscape else pw - 100
    kids = [
        text("Label", "Card faces", (40, ph - 30), 30, BROWN, anchor=(0, 0.5), h="left"),
        w("ListView", "list", position=[pw / 2, 106], size=[lw, THEME_ITEM_H + 8], direction="horizontal",
          itemMargin=14, clipping=True, bounce=True),
        sprite_image("left", "arrow_left.png", (34 if landscape else 26, 106)),
        sprite_image("right", "arrow_right.png", (pw - (34 if landscape else 26), 106)),
    ]
    return doc(node("page", children=[sprite_image("back", "style_page.png", (0, 0), (pw, ph), nine=True,
                                                   children=kids)]))


def theme_item_layout():
    iw, ih = THEME_ITEM_W, THEME_ITEM_H
    pw, ph = ui.PREVIEW_W, ui.PREVIEW_H
    markers = [
        sprite_image("lock", "lock_mark.png", (pw / 2, ph / 2), visible=False),
        sprite_image("select", "select_mark.png", (pw / 2, ph / 2), visible=False),
        sprite_image("new", "new_mark.png", (26, ph - 12), visible=False),
        button("delete", "delete_button.png", (pw - 10, ph - 10), visible=False),
    ]
    picture = sprite_image("back", "preview_back_1.png", (iw / 2, ih / 2), (pw, ph), touchEnabled=True,
                           children=markers)
    add = button("add", "add_button.png", (iw / 2, ih / 2), visible=False)
    item = w("Layout", "back", size=[iw, ih], children=[picture, add])
    return doc(node("item", children=[item]))


def statistics_layout(landscape):
    W = LAND_W if landscape else PORT_W
    dx = 200 if landscape else 170
    extra = [list_box(landscape, 450 if landscape else 900, 2),
             pill("btn_reset", "red", (W / 2 - dx, 154), 260, "Reset"),
             pill("btn_ok", "green", (W / 2 + dx, 154), 260, "OK")]
    return page_frame(landscape, "Statistics", extra)


def statistics_row_layout(landscape):
    rw, rh = row_width(landscape), (44 if landscape else 64)
    back = sprite_image("back", "row_panel.png", (0, 0), (rw, rh), nine=True, children=[
        text("title", "Games played", (30, rh / 2), 26, BROWN, anchor=(0, 0.5), h="left"),
        text("value", "0", (rw - 30, rh / 2), 28, DARK_GREEN, anchor=(1, 0.5), h="right"),
    ])
    return doc(node("item", children=[back]))


# ---------------------------------------------------------------------------
# Files and the lookups the game makes in them.

def start_option_dx(landscape, right_handed):
    """Shifts the pop-up sideways so it stays on screen above the start button."""
    W = LAND_W if landscape else PORT_W
    x = menu_button_x(landscape, right_handed, "start")
    half = START_OPTION_W / 2 + 10
    if x - half < 0:
        return half - x
    if x + half > W:
        return W - half - x
    return 0.0


def all_layouts():
    files = {}
    for landscape, tag in ((True, "H"), (False, "V")):
        files["GameScene/GameScene_%s.csb" % tag] = table_layout(landscape)
        files["GameScene/GameScene_%s_R.csb" % tag] = table_layout(landscape)
        files["GameScene/Menu_%s.csb" % tag] = menu_layout(landscape, False)
        files["GameScene/Menu_%s_R.csb" % tag] = menu_layout(landscape, True)
        files["GameScene/Head_%s.csb" % tag] = head_layout(landscape)
        files["GameScene/StartOpition_%s.csb" % tag] = start_option_layout(start_option_dx(landscape, False))
        files["GameScene/StartOpition_%s_R.csb" % tag] = start_option_layout(start_option_dx(landscape, True))
        files["GameScene/Setting_%s.csb" % tag] = setting_layout(landscape)
        files["GameScene/Style_%s.csb" % tag] = style_layout(landscape)
        files["GameScene/Gameover_%s.csb" % tag] = gameover_layout(landscape)
        files["GameScene/ItemOrientation_%s.csb" % tag] = orientation_row_layout(landscape)
    files["GameScene/ItemNomal_L.csb"] = switch_row_layout(True)
    files["GameScene/ItemNomal.csb"] = switch_row_layout(False)
    files["GameScene/Style_item_H.csb"] = style_page_layout(True)
    files["GameScene/Style_item.csb"] = style_page_layout(False)
    files["GameScene/theme_item.csb"] = theme_item_layout()
    files["GameScene/tongji_V_H.csb"] = statistics_layout(True)
    files["GameScene/tongji_V.csb"] = statistics_layout(False)
    files["GameScene/tongji_item_H.csb"] = statistics_row_layout(True)
    files["GameScene/tongji_item.csb"] = statistics_row_layout(False)
    files["GameScene/move_tips.csb"] = tips_layout(True)
    files["GameScene/lock_tips.csb"] = tips_layout(False)
    files["GameScene/combo.csb"] = combo_layout()
    files["GameScene/appwall.csb"] = appwall_layout()
    files["GameScene/DialogReset.csb"] = confirm_layout("Reset all statistics?", "Reset", "Cancel",
                                                        ("btn_close", "btn_open"), "Label", ("red", "green"))
    files["GameScene/Exit.csb"] = confirm_layout("Do you want to quit the game?", "Quit", "Cancel",
                                                 ("btn_cancel", "btn_use"), "label", ("red", "green"))
    files["GameScene/unlock.csb"] = unlock_layout()
    files["GameScene/Solved.csb"] = solved_layout()
    files["GameScene/Prop_H.csb"] = prop_layout()
    files["GameScene/Prop_H_R.csb"] = prop_layout()
    files["poker/poker_back.csb"] = back_layout()
    for style in cards.FACE_STYLES:
        files[face_layout_name(style)] = face_layout(style)
    return files


def _menu_lookups():
    out = [("menu", "Layout")]
    for b in MENU_RIGHT:
        out += [("menu/" + b, "Button"), ("menu/%s/Label" % b, "Text")]
    out += [("menu/prop/red", "ImageView"), ("menu/prop/red/num", "Text")]
    return out


def _page_head():
    return [("back", "ImageView"), ("back/head", "ImageView"), ("back/head/title", "Text"),
            ("back/head/btn_close", "Button")]


def lookups():
    L = {}
    for tag in ("H", "V"):
        table = [("back", "ImageView"), ("back/help", "Node"), ("back/down", "Node"), ("back/move", "Node")]
        table += [("back/help/%d" % n, "ImageView") for n in range(1, 5)]
        table += [("back/down/%d" % n, "ImageView") for n in range(1, 5)]
        table += [("back/move/%d" % n, "ImageView") for n in range(1, 9)]
        L["GameScene/GameScene_%s.csb" % tag] = table
        L["GameScene/GameScene_%s_R.csb" % tag] = table
        L["GameScene/Menu_%s.csb" % tag] = _menu_lookups()
        L["GameScene/Menu_%s_R.csb" % tag] = _menu_lookups()
        L["GameScene/Head_%s.csb" % tag] = [("head", "ImageView"), ("head/score", "Text"), ("head/time", "Text"),
                                            ("head/step", "Text"), ("head/deal", "Text")]
        start = [("back", "ImageView")] + [x for b in ("btn_start", "btn_replay", "btn_choose", "btn_solve")
                                            for x in ((b, "Button"), (b + "/Label", "Text"))]
        L["GameScene/StartOpition_%s.csb" % tag] = start
        L["GameScene/StartOpition_%s_R.csb" % tag] = start
        L["GameScene/Setting_%s.csb" % tag] = _page_head() + [
            ("back/btn_count", "Button"), ("back/btn_count/Label_8", "Text"), ("back/list_back", "ImageView"),
            ("back/list_back/list", "ListView")]
        L["GameScene/Style_%s.csb" % tag] = _page_head() + [("back/list", "ListView")]
        L["GameScene/Gameover_%s.csb" % tag] = [
            ("quan", "ImageView"), ("back", "ImageView"), ("back/head", "ImageView"), ("back/head/score", "Text"),
            ("back/btn_close", "Button"), ("back/btn_new", "Button"), ("back/btn_new/Label", "Text")] + [
            ("back/" + n, "Text") for n in ("move_label", "time_label", "todaybest_label", "record_label", "move",
                                            "time", "todaybest", "record")]
        L["GameScene/ItemOrientation_%s.csb" % tag] = [
            ("back", "ImageView"), ("back/title", "Text"), ("back/check", "Node")] + [
            x for n in ("check_auto", "check_port", "check_land")
            for x in (("back/check/" + n, "CheckBox"), ("back/check/%s/Label" % n, "Text"))]
    for f in ("GameScene/ItemNomal_L.csb", "GameScene/ItemNomal.csb"):
        L[f] = [("back", "ImageView"), ("back/title", "Text"), ("back/op", "ImageView")]
    for f in ("GameScene/Style_item_H.csb", "GameScene/Style_item.csb"):
        L[f] = [("back", "ImageView"), ("back/Label", "Text"), ("back/list", "ListView"),
                ("back/left", "ImageView"), ("back/right", "ImageView")]
    L["GameScene/theme_item.csb"] = [("back", "Layout"), ("back/back", "ImageView"), ("back/back/new", "ImageView"),
                                     ("back/back/lock", "ImageView"), ("back/back/select", "ImageView"),
                                     ("back/back/delete", "Button"), ("back/add", "Button")]
    for f in ("GameScene/tongji_V_H.csb", "GameScene/tongji_V.csb"):
        L[f] = _page_head() + [("back/btn_reset", "Button"), ("back/btn_reset/Label", "Text"),
                               ("back/btn_ok", "Button"), ("back/btn_ok/Label", "Text"),
                               ("back/list_back", "ImageView"), ("back/list_back/list", "ListView")]
    for f in ("GameScene/tongji_item_H.csb", "GameScene/tongji_item.csb"):
        L[f] = [("back", "ImageView"), ("back/title", "Text"), ("back/value", "Text")]
    for f in ("GameScene/move_tips.csb", "GameScene/lock_tips.csb"):
        L[f] = [("text", "Text"), ("back", "ImageView")]
    L["GameScene/combo.csb"] = [("back", "ImageView"), ("back/L_atlas", "TextAtlas"), ("back/num", "ImageView")]
    L["GameScene/appwall.csb"] = [("back", "Button"), ("back/red", "ImageView"), ("back/red/num", "Text")]
    L["GameScene/DialogReset.csb"] = [("back", "ImageView"), ("back/text", "Text"), ("back/btn_close", "Button"),
                                      ("back/btn_close/Label", "Text"), ("back/btn_open", "Button"),
                                      ("back/btn_open/Label", "Text")]
    L["GameScene/unlock.csb"] = L["GameScene/DialogReset.csb"]
    L["GameScene/Solved.csb"] = [("back", "ImageView"), ("back/title", "Text"), ("back/text", "Text"),
                                 ("back/btn_new", "Button"), ("back/btn_new/Label", "Text"),
                                 ("back/btn_replay", "Button"), ("back/btn_replay/Label", "Text")]
    L["GameScene/Exit.csb"] = [("back", "ImageView"), ("back/text", "Text"), ("back/btn_cancel", "Button"),
                               ("back/btn_cancel/label", "Text"), ("back/btn_use", "Button"),
                               ("back/btn_use/label", "Text")]
    L["GameScene/Prop_H.csb"] = L["GameScene/Exit.csb"]
    L["GameScene/Prop_H_R.csb"] = L["GameScene/Exit.csb"]
    L["poker/poker_back.csb"] = [("back", "ImageView")]
    for style in cards.FACE_STYLES:
        L[face_layout_name(style)] = [("back", "ImageView")] + [
            ("back/" + c, "ImageView") for c in ("s_suit", "m_suit", "num", "b_suit")]
    return L


def write_all():
    files = all_layouts()
    for name, data in files.items():
        write_json(asset_path(name), data)
    return files
