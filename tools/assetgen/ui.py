"""Interface pictures of the table and the dialogs: one button family, the
menu tiles with their icons, panels, switches, markers, cells and the combo
display. Sizes are design units; nine-slice pictures list their cap insets in
NINE_SLICE so the layouts use the same numbers."""
import math

import cairo

from .cards import CARD_H, CARD_W, card_outline
from .common import (FONT_SANS, Canvas, drop_shadow, fit_text_path, hexrgb, mix, radial, rounded_rect, set_color,
                     shade, text_path, vgradient)
from .suits import CLUB, DIAMOND, HEART, SPADE, suit_path

GOLD = hexrgb("#E9B949")
GOLD_DARK = hexrgb("#A8781C")
CREAM = hexrgb("#FFF8EA")
CREAM_DARK = hexrgb("#F1E1C2")
BROWN = hexrgb("#5B3A1E")

# Cap insets (x, y, w, h) of the stretchable centre, design units from the
# picture's top-left corner; the layouts copy them into their scale9 keys.
NINE_SLICE = {
    "btn_green.png": [34, 20, 4, 28], "btn_orange.png": [34, 20, 4, 28], "btn_red.png": [34, 20, 4, 28],
    "btn_blue.png": [34, 20, 4, 28], "btn_grey.png": [34, 20, 4, 28],
    "dialog_panel.png": [40, 40, 40, 35], "popup_panel.png": [32, 32, 36, 30], "page_head.png": [10, 10, 60, 56],
    "list_panel.png": [26, 26, 28, 28], "row_panel.png": [20, 18, 20, 20], "style_page.png": [28, 28, 24, 24],
    "tips_back.png": [30, 12, 20, 34], "tips_back_warn.png": [30, 12, 20, 34], "head_bar.png": [10, 8, 40, 30],
    "menu_bar.png": [30, 30, 20, 32],
}


def _nine(name, img, insets):
    assert NINE_SLICE[name] == insets, name
    return img


# ---------------------------------------------------------------------------
# Buttons: one glossy pill shape in five colours.

BUTTON_COLORS = {
    "btn_green.png": ("#5FD36F", "#23963E", "#17702C"),
    "btn_orange.png": ("#FFC247", "#F08C14", "#B9650A"),
    "btn_red.png": ("#FF7A66", "#D6362C", "#9E2119"),
    "btn_blue.png": ("#63A9FF", "#2467D1", "#17479A"),
    "btn_grey.png": ("#D9DDE2", "#A9AFB7", "#7D848D"),
}
BUTTON_W, BUTTON_H = 72, 68  # picture size; layouts stretch the middle


def pill_button(top, bottom, rim):
    w, h = BUTTON_W, BUTTON_H
    cv = Canvas(w, h)
    ctx = cv.ctx
    body_h = h - 8
    # Bottom rim: the button's "thickness".
    rounded_rect(ctx, 2, 6, w - 4, body_h, body_h / 2)
    set_color(ctx, hexrgb(rim))
    ctx.fill()
    rounded_rect(ctx, 2, 2, w - 4, body_h, body_h / 2)
    ctx.set_source(vgradient(2, 2 + body_h, [(0, hexrgb(top)), (1, hexrgb(bottom))]))
    ctx.fill()
    # Gloss on the upper half.
    rounded_rect(ctx, 8, 5, w - 16, body_h * 0.42, body_h * 0.21)
    ctx.set_source(vgradient(5, 5 + body_h * 0.42, [(0, (1, 1, 1, 0.55)), (1, (1, 1, 1, 0.08))]))
    ctx.fill()
    rounded_rect(ctx, 2.5, 2.5, w - 5, body_h - 1, (body_h - 1) / 2)
    set_color(ctx, (1, 1, 1, 0.35))
    ctx.set_line_width(1.0)
    ctx.stroke()
    return cv.image()


def buttons():
    out = {}
    for name, (top, bottom, rim) in BUTTON_COLORS.items():
        out[name] = _nine(name, pill_button(top, bottom, rim), [34, 20, 4, 28])
    return out


def round_close_button():
    cv = Canvas(60, 60)
    ctx = cv.ctx
    ctx.arc(30, 32, 26, 0, 2 * math.pi)
    set_color(ctx, hexrgb("#8E1F1A"))
    ctx.fill()
    ctx.arc(30, 29, 26, 0, 2 * math.pi)
    ctx.set_source(vgradient(3, 55, [(0, hexrgb("#FF7B63")), (1, hexrgb("#D2322A"))]))
    ctx.fill_preserve()
    set_color(ctx, (1, 1, 1, 0.9))
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(6)
    set_color(ctx, hexrgb("#FFFFFF"))
    for a, b in (((19, 18), (41, 40)), ((41, 18), (19, 40))):
        ctx.move_to(*a)
        ctx.line_to(*b)
    ctx.stroke()
    return cv.image()


# ---------------------------------------------------------------------------
# Menu tiles and their icons (white strokes on a dark glass tile).

TILE_W, TILE_H = 84, 80


def _icon_undo(ctx, cx, cy, s):
    ctx.set_line_width(s * 0.16)
    ctx.arc(cx + s * 0.05, cy + s * 0.08, s * 0.36, math.pi * 1.05, math.pi * 2.35)
    ctx.stroke()
    # Arrow head at the start of the arc, pointing left-down.
    ax, ay = cx + s * 0.05 + math.cos(math.pi * 1.05) * s * 0.36, cy + s * 0.08 + math.sin(math.pi * 1.05) * s * 0.36
    ctx.move_to(ax - s * 0.26, ay - s * 0.02)
    ctx.line_to(ax + s * 0.16, ay - s * 0.2)
    ctx.line_to(ax + s * 0.06, ay + s * 0.24)
    ctx.close_path()
    ctx.fill()


def _icon_redo(ctx, cx, cy, s):
    # The undo arrow turned the other way.
    ctx.save()
    ctx.translate(2 * cx, 0)
    ctx.scale(-1, 1)
    _icon_undo(ctx, cx, cy, s)
    ctx.restore()


def _icon_bulb(ctx, cx, cy, s):
    ctx.set_line_width(s * 0.12)
    ctx.arc(cx, cy - s * 0.1, s * 0.3, math.pi * 0.8, math.pi * 2.2)
    ctx.line_to(cx + s * 0.13, cy + s * 0.28)
    ctx.line_to(cx - s * 0.13, cy + s * 0.28)
    ctx.close_path()
    ctx.fill()
    for i in range(2):
        rounded_rect(ctx, cx - s * 0.14, cy + s * (0.33 + i * 0.11), s * 0.28, s * 0.07, s * 0.03)
        ctx.fill()
    for a in (-150, -120, -90, -60, -30):
        r = math.radians(a)
        ctx.move_to(cx + math.cos(r) * s * 0.42, cy - s * 0.1 + math.sin(r) * s * 0.42)
        ctx.line_to(cx + math.cos(r) * s * 0.52, cy - s * 0.1 + math.sin(r) * s * 0.52)
    ctx.set_line_width(s * 0.07)
    ctx.stroke()


def _star(ctx, cx, cy, r, inner=0.42, points=5, rot=-math.pi / 2):
    ctx.move_to(cx + math.cos(rot) * r, cy + math.sin(rot) * r)
    for i in range(1, points * 2):
        a = rot + i * math.pi / points
        rr = r if i % 2 == 0 else r * inner
        ctx.line_to(cx + math.cos(a) * rr, cy + math.sin(a) * rr)
    ctx.close_path()


def _icon_wand(ctx, cx, cy, s):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(45))
    rounded_rect(ctx, -s * 0.07, -s * 0.2, s * 0.14, s * 0.66, s * 0.05)
    ctx.fill()
    ctx.restore()
    _star(ctx, cx - s * 0.2, cy - s * 0.2, s * 0.22)
    ctx.fill()
    _star(ctx, cx + s * 0.22, cy - s * 0.3, s * 0.1, 0.35, 4)
    ctx.fill()
    _star(ctx, cx - s * 0.35, cy + s * 0.18, s * 0.08, 0.35, 4)
    ctx.fill()


def _icon_cards(ctx, cx, cy, s):
    for ang, dx in ((-14, -s * 0.12), (10, s * 0.12)):
        ctx.save()
        ctx.translate(cx + dx, cy + s * 0.02)
        ctx.rotate(math.radians(ang))
        rounded_rect(ctx, -s * 0.2, -s * 0.3, s * 0.4, s * 0.58, s * 0.06)
        ctx.restore()
        ctx.set_line_width(s * 0.09)
        ctx.stroke()
    ctx.save()
    ctx.translate(cx + s * 0.12, cy + s * 0.02)
    ctx.rotate(math.radians(10))
    suit_path(ctx, HEART, 0, 0, s * 0.22)
    ctx.restore()
    ctx.fill()
    # A plus badge: "new".
    ctx.arc(cx + s * 0.32, cy - s * 0.3, s * 0.17, 0, 2 * math.pi)
    ctx.fill()


def _icon_palette(ctx, cx, cy, s):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(1.0, 0.86)
    ctx.arc(0, 0, s * 0.44, 0, 2 * math.pi)
    ctx.restore()
    ctx.new_sub_path()
    ctx.arc_negative(cx + s * 0.14, cy + s * 0.16, s * 0.1, 2 * math.pi, 0)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.fill()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


def _palette_dots(ctx, cx, cy, s, colors):
    for (dx, dy), col in zip(((-0.22, -0.1), (-0.02, -0.24), (0.2, -0.12), (-0.22, 0.14)), colors):
        ctx.arc(cx + dx * s, cy + dy * s, s * 0.075, 0, 2 * math.pi)
        set_color(ctx, col)
        ctx.fill()


def _icon_gear(ctx, cx, cy, s):
    teeth = 8
    ro, ri = s * 0.44, s * 0.33
    for i in range(teeth * 2):
        a0 = i * math.pi / teeth - math.pi / teeth / 2
        r = ro if i % 2 == 0 else ri
        a1 = a0 + math.pi / teeth
        if i == 0:
            ctx.move_to(cx + math.cos(a0) * r, cy + math.sin(a0) * r)
        else:
            ctx.line_to(cx + math.cos(a0) * r, cy + math.sin(a0) * r)
        ctx.line_to(cx + math.cos(a1) * r, cy + math.sin(a1) * r)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.arc_negative(cx, cy, s * 0.15, 2 * math.pi, 0)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.fill()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


def _icon_gift(ctx, cx, cy, s):
    rounded_rect(ctx, cx - s * 0.36, cy - s * 0.08, s * 0.72, s * 0.46, s * 0.05)
    ctx.fill()
    rounded_rect(ctx, cx - s * 0.42, cy - s * 0.26, s * 0.84, s * 0.18, s * 0.04)
    ctx.fill()
    ctx.set_line_width(s * 0.09)
    for side in (-1, 1):
        ctx.save()
        ctx.translate(cx + side * s * 0.13, cy - s * 0.36)
        ctx.scale(s * 0.14, s * 0.09)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.stroke()


ICONS = {"undo": _icon_undo, "redo": _icon_redo, "tip": _icon_bulb, "prop": _icon_wand, "start": _icon_cards,
         "theme": _icon_palette, "setting": _icon_gear, "gift": _icon_gift}


def menu_tile(icon, enabled=True):
    w, h = TILE_W, TILE_H
    cv = Canvas(w, h)
    ctx = cv.ctx
    if enabled:
        top, bottom, rim, fg = hexrgb("#2F4A66", 0.94), hexrgb("#18283B", 0.94), hexrgb("#0B1420", 0.9), hexrgb("#FFFFFF")
    else:
        top, bottom, rim, fg = hexrgb("#E4E7EA"), hexrgb("#BFC4CA"), hexrgb("#8D949C"), hexrgb("#7C838B")
    rounded_rect(ctx, 2, 5, w - 4, h - 7, 16)
    set_color(ctx, rim)
    ctx.fill()
    rounded_rect(ctx, 2, 2, w - 4, h - 7, 16)
    ctx.set_source(vgradient(2, h - 5, [(0, top), (1, bottom)]))
    ctx.fill()
    rounded_rect(ctx, 2.75, 2.75, w - 5.5, h - 8.5, 15.25)
    set_color(ctx, (1, 1, 1, 0.22 if enabled else 0.6))
    ctx.set_line_width(1.5)
    ctx.stroke()
    rounded_rect(ctx, 7, 5, w - 14, 22, 11)
    ctx.set_source(vgradient(5, 27, [(0, (1, 1, 1, 0.16)), (1, (1, 1, 1, 0.0))]))
    ctx.fill()
    set_color(ctx, fg)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    icx, icy, s = w / 2, 30, 38
    ICONS[icon](ctx, icx, icy, s)
    if icon == "theme":
        _palette_dots(ctx, icx, icy, s, [hexrgb("#FF5A5A"), hexrgb("#FFC93C"), hexrgb("#45C46A"), hexrgb("#3D8BFF")]
                      if enabled else [shade(fg, 1.4)] * 4)
    if icon == "start":
        set_color(ctx, hexrgb("#18283B") if enabled else hexrgb("#D6DADE"))
        ctx.set_line_width(s * 0.07)
        ctx.set_line_cap(cairo.LINE_CAP_BUTT)
        px, py = icx + s * 0.32, icy - s * 0.3
        ctx.move_to(px - s * 0.1, py)
        ctx.line_to(px + s * 0.1, py)
        ctx.move_to(px, py - s * 0.1)
        ctx.line_to(px, py + s * 0.1)
        ctx.stroke()
    return cv.image()


def appwall_button():
    cv = Canvas(76, 76)
    ctx = cv.ctx
    ctx.arc(38, 41, 34, 0, 2 * math.pi)
    set_color(ctx, hexrgb("#A4480A"))
    ctx.fill()
    ctx.arc(38, 37, 34, 0, 2 * math.pi)
    ctx.set_source(vgradient(3, 71, [(0, hexrgb("#FFC84A")), (1, hexrgb("#F0780F"))]))
    ctx.fill_preserve()
    set_color(ctx, (1, 1, 1, 0.8))
    ctx.set_line_width(2.2)
    ctx.stroke()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    _icon_gift(ctx, 38, 40, 40)
    set_color(ctx, hexrgb("#F0780F"))
    ctx.rectangle(35.5, 27, 5, 27)
    ctx.fill()
    return cv.image()


def badge():
    cv = Canvas(34, 34)
    ctx = cv.ctx
    ctx.arc(17, 17, 15.5, 0, 2 * math.pi)
    ctx.set_source(vgradient(1, 33, [(0, hexrgb("#FF5B4D")), (1, hexrgb("#D41F1F"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(2.2)
    ctx.stroke()
    return cv.image()


# ---------------------------------------------------------------------------
# Switches and check boxes.

def switch(on):
    w, h = 96, 50
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 2, 4, w - 4, h - 6, (h - 6) / 2)
    set_color(ctx, hexrgb("#1D7F3A") if on else hexrgb("#8A9099"))
    ctx.fill()
    rounded_rect(ctx, 2, 2, w - 4, h - 6, (h - 6) / 2)
    if on:
        ctx.set_source(vgradient(2, h - 4, [(0, hexrgb("#58D26B")), (1, hexrgb("#2BA848"))]))
    else:
        ctx.set_source(vgradient(2, h - 4, [(0, hexrgb("#C3C8CE")), (1, hexrgb("#A6ACB4"))]))
    ctx.fill()
    # Tick or cross mark on the free side, so the state reads without colour.
    set_color(ctx, (1, 1, 1, 0.95))
    ctx.set_line_width(4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    if on:
        ctx.move_to(20, 24)
        ctx.line_to(27, 31)
        ctx.line_to(39, 16)
    else:
        ctx.move_to(62, 16)
        ctx.line_to(74, 30)
        ctx.move_to(74, 16)
        ctx.line_to(62, 30)
    ctx.stroke()
    kx = w - 2 - (h - 6) / 2 if on else 2 + (h - 6) / 2
    ky = 2 + (h - 6) / 2
    ctx.arc(kx, ky + 1.5, (h - 6) / 2 - 3, 0, 2 * math.pi)
    set_color(ctx, (0, 0, 0, 0.18))
    ctx.fill()
    ctx.arc(kx, ky, (h - 6) / 2 - 3, 0, 2 * math.pi)
    ctx.set_source(vgradient(ky - 20, ky + 20, [(0, hexrgb("#FFFFFF")), (1, hexrgb("#E3E6EA"))]))
    ctx.fill()
    return cv.image()


def check_box():
    cv = Canvas(44, 44)
    ctx = cv.ctx
    rounded_rect(ctx, 2, 2, 40, 40, 9)
    ctx.set_source(vgradient(2, 42, [(0, hexrgb("#FFFFFF")), (1, hexrgb("#EDE3CF"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#B58B45"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    return cv.image()


def check_mark():
    cv = Canvas(44, 44)
    ctx = cv.ctx
    rounded_rect(ctx, 5.5, 5.5, 33, 33, 7)
    ctx.set_source(vgradient(5, 39, [(0, hexrgb("#5FD36F")), (1, hexrgb("#23963E"))]))
    ctx.fill()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(4.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.move_to(13, 22.5)
    ctx.line_to(19.5, 29)
    ctx.line_to(31, 15)
    ctx.stroke()
    return cv.image()


# ---------------------------------------------------------------------------
# Panels.

def cream_panel():
    """The dialog panel: cream card with a gilt rim (nine-slice)."""
    w, h = 120, 120
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 4, 6, w - 8, h - 8, 26)
    set_color(ctx, (0, 0, 0, 0.25))
    ctx.fill()
    rounded_rect(ctx, 3, 3, w - 6, h - 8, 26)
    ctx.set_source(vgradient(3, h - 5, [(0, hexrgb("#F6D27A")), (1, hexrgb("#C08A2C"))]))
    ctx.fill()
    rounded_rect(ctx, 9, 9, w - 18, h - 20, 20)
    ctx.set_source(vgradient(9, h - 11, [(0, CREAM), (1, CREAM_DARK)]))
    ctx.fill()
    rounded_rect(ctx, 12.5, 12.5, w - 25, h - 27, 17)
    set_color(ctx, hexrgb("#D9B872", 0.7))
    ctx.set_line_width(1.2)
    ctx.stroke()
    return _nine("dialog_panel.png", cv.image(), [40, 40, 40, 35])


def bubble_panel():
    """The pop-up panel of the new-game and prop choices (nine-slice)."""
    w, h = 100, 100
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 3, 5, w - 6, h - 7, 22)
    set_color(ctx, (0, 0, 0, 0.28))
    ctx.fill()
    rounded_rect(ctx, 3, 3, w - 6, h - 7, 22)
    ctx.set_source(vgradient(3, h - 4, [(0, CREAM), (1, CREAM_DARK)]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#C99A3E"))
    ctx.set_line_width(3)
    ctx.stroke()
    return _nine("popup_panel.png", cv.image(), [32, 32, 36, 30])


def bubble_arrow():
    cv = Canvas(40, 22)
    ctx = cv.ctx
    ctx.move_to(2, 0)
    ctx.line_to(20, 19)
    ctx.line_to(38, 0)
    ctx.close_path()
    set_color(ctx, CREAM_DARK)
    ctx.fill()
    ctx.move_to(2, 0.5)
    ctx.line_to(20, 19)
    ctx.line_to(38, 0.5)
    set_color(ctx, hexrgb("#C99A3E"))
    ctx.set_line_width(3)
    ctx.stroke()
    return cv.image()


def page_head():
    """Title bar of the full-page dialogs: a deep green band with a gold rule."""
    w, h = 80, 80
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h - 6)
    ctx.set_source(vgradient(0, h - 6, [(0, hexrgb("#2D8A5F")), (1, hexrgb("#175C3D"))]))
    ctx.fill()
    ctx.rectangle(0, h - 7, w, 3)
    set_color(ctx, GOLD)
    ctx.fill()
    ctx.rectangle(0, h - 4, w, 4)
    ctx.set_source(vgradient(h - 4, h, [(0, (0, 0, 0, 0.3)), (1, (0, 0, 0, 0))]))
    ctx.fill()
    ctx.rectangle(0, 0, w, 2)
    set_color(ctx, (1, 1, 1, 0.18))
    ctx.fill()
    return _nine("page_head.png", cv.image(), [10, 10, 60, 56])


def list_panel():
    """The translucent frame behind the dialog lists."""
    w, h = 80, 80
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 1.5, 1.5, w - 3, h - 3, 20)
    set_color(ctx, hexrgb("#0B2B20", 0.45))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#E9C46A", 0.75))
    ctx.set_line_width(2)
    ctx.stroke()
    return _nine("list_panel.png", cv.image(), [26, 26, 28, 28])


def row_panel():
    """One row of the settings and statistics lists."""
    w, h = 60, 60
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 1.5, 2.5, w - 3, h - 4, 14)
    set_color(ctx, (0, 0, 0, 0.2))
    ctx.fill()
    rounded_rect(ctx, 1.5, 1, w - 3, h - 4, 14)
    ctx.set_source(vgradient(1, h - 3, [(0, CREAM), (1, CREAM_DARK)]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#D8B774"))
    ctx.set_line_width(1.5)
    ctx.stroke()
    return _nine("row_panel.png", cv.image(), [20, 18, 20, 20])


def style_page_panel():
    w, h = 80, 80
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 1.5, 1.5, w - 3, h - 3, 22)
    ctx.set_source(vgradient(1, h - 1, [(0, hexrgb("#FFF8EA", 0.96)), (1, hexrgb("#EEDDBA", 0.96))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#C99A3E"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    return _nine("style_page.png", cv.image(), [28, 28, 24, 24])


def tips_pill(warn):
    w, h = 80, 64
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 2, 4, w - 4, h - 6, (h - 6) / 2)
    set_color(ctx, (0, 0, 0, 0.3))
    ctx.fill()
    rounded_rect(ctx, 2, 2, w - 4, h - 6, (h - 6) / 2)
    if warn:
        ctx.set_source(vgradient(2, h - 4, [(0, hexrgb("#B8402F", 0.94)), (1, hexrgb("#86241A", 0.94))]))
    else:
        ctx.set_source(vgradient(2, h - 4, [(0, hexrgb("#26384D", 0.92)), (1, hexrgb("#111C29", 0.92))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFD27A", 0.85) if warn else hexrgb("#E9C46A", 0.8))
    ctx.set_line_width(2)
    ctx.stroke()
    name = "tips_back_warn.png" if warn else "tips_back.png"
    return _nine(name, cv.image(), [30, 12, 20, 34])


def head_bar():
    w, h = 60, 46
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgradient(0, h, [(0, (0.03, 0.07, 0.1, 0.62)), (1, (0.03, 0.07, 0.1, 0.38))]))
    ctx.fill()
    ctx.rectangle(0, h - 1.5, w, 1.5)
    set_color(ctx, hexrgb("#E9C46A", 0.55))
    ctx.fill()
    return _nine("head_bar.png", cv.image(), [10, 8, 40, 30])


def menu_bar():
    w, h = 80, 92
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 1, 1, w - 2, h - 2, 24)
    ctx.set_source(vgradient(0, h, [(0, (0.03, 0.07, 0.1, 0.30)), (1, (0.03, 0.07, 0.1, 0.55))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#E9C46A", 0.35))
    ctx.set_line_width(1.5)
    ctx.stroke()
    return _nine("menu_bar.png", cv.image(), [30, 30, 20, 32])


# ---------------------------------------------------------------------------
# Table cells.

def cell(kind, suit=None):
    cv = Canvas(CARD_W, CARD_H)
    ctx = cv.ctx
    card_outline(ctx, 1.5)
    set_color(ctx, (0, 0, 0, 0.16) if kind == "move" else (0, 0, 0, 0.24))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    set_color(ctx, (1, 1, 1, 0.38) if kind == "move" else hexrgb("#FFE7A6", 0.55))
    if kind == "move":
        ctx.set_dash([5, 4])
    ctx.stroke()
    ctx.set_dash([])
    cx, cy = CARD_W / 2, CARD_H / 2
    if kind == "down":
        # The suit each foundation takes is fixed, so it is printed on the cell.
        ctx.arc(cx, cy, 28, 0, 2 * math.pi)
        set_color(ctx, hexrgb("#FFE7A6", 0.28))
        ctx.set_line_width(2)
        ctx.stroke()
        suit_path(ctx, suit, cx, cy, 34)
        set_color(ctx, hexrgb("#FFE7A6", 0.42))
        ctx.fill()
        fit_text_path(ctx, "A", cx, CARD_H - 15, FONT_SANS, 20, 13)
        set_color(ctx, hexrgb("#FFE7A6", 0.45))
        ctx.fill()
    elif kind == "help":
        _star(ctx, cx, cy, 20, 0.45)
        set_color(ctx, hexrgb("#FFE7A6", 0.28))
        ctx.fill()
    return cv.image()


# ---------------------------------------------------------------------------
# Combo display.

def combo_ribbon():
    w, h = 300, 96
    cv = Canvas(w, h)
    ctx = cv.ctx
    # Ribbon ends.
    for side in (-1, 1):
        x = w / 2 + side * 118
        ctx.move_to(x, 30)
        ctx.line_to(x + side * 30, 30)
        ctx.line_to(x + side * 20, 52)
        ctx.line_to(x + side * 30, 74)
        ctx.line_to(x, 74)
        ctx.close_path()
        set_color(ctx, hexrgb("#9E1E2A"))
        ctx.fill()
    rounded_rect(ctx, 26, 18, w - 52, 54, 14)
    ctx.set_source(vgradient(18, 72, [(0, hexrgb("#FF5F55")), (1, hexrgb("#C8202E"))]))
    ctx.fill_preserve()
    set_color(ctx, GOLD)
    ctx.set_line_width(3)
    ctx.stroke()
    text_path(ctx, "COMBO", 108, 45, FONT_SANS, 30, bold=True, italic=True)
    set_color(ctx, hexrgb("#7A1420"))
    ctx.set_line_width(5)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    ctx.set_source(vgradient(30, 60, [(0, hexrgb("#FFF6C8")), (1, hexrgb("#FFC93C"))]))
    ctx.fill()
    text_path(ctx, "x", 190, 48, FONT_SANS, 22, bold=True)
    set_color(ctx, hexrgb("#7A1420"))
    ctx.set_line_width(4)
    ctx.stroke_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.fill()
    return cv.image()


def points_badge(text):
    w, h = 120, 52
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 3, 5, w - 6, h - 7, (h - 7) / 2)
    set_color(ctx, hexrgb("#8A5A06"))
    ctx.fill()
    rounded_rect(ctx, 3, 3, w - 6, h - 8, (h - 8) / 2)
    ctx.set_source(vgradient(3, h - 5, [(0, hexrgb("#FFE27A")), (1, hexrgb("#F2A516"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFF4C4"))
    ctx.set_line_width(2)
    ctx.stroke()
    fit_text_path(ctx, text, w / 2, h / 2 - 1, FONT_SANS, w - 26, 26)
    set_color(ctx, hexrgb("#7A3B00"))
    ctx.set_line_width(3.5)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.fill()
    return cv.image()


COMBO_DIGIT_W, COMBO_DIGIT_H = 30, 44


def combo_digits():
    """The digit strip of the combo count ("0".."9", left to right)."""
    w, h = COMBO_DIGIT_W, COMBO_DIGIT_H
    cv = Canvas(w * 10, h)
    ctx = cv.ctx
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for d in range(10):
        fit_text_path(ctx, str(d), w * d + w / 2, h / 2, FONT_SANS, w - 4, h - 10, italic=True)
        set_color(ctx, hexrgb("#7A1420"))
        ctx.set_line_width(5)
        ctx.stroke_preserve()
        ctx.set_source(vgradient(5, h - 5, [(0, hexrgb("#FFFBE0")), (1, hexrgb("#FFC93C"))]))
        ctx.fill()
    return cv.image()


# ---------------------------------------------------------------------------
# Style-dialog markers.

PREVIEW_W, PREVIEW_H = 100, 140


def marker_new():
    cv = Canvas(56, 28)
    ctx = cv.ctx
    rounded_rect(ctx, 1, 1, 54, 26, 9)
    ctx.set_source(vgradient(1, 27, [(0, hexrgb("#FF6352")), (1, hexrgb("#D11F2A"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(2)
    ctx.stroke()
    fit_text_path(ctx, "NEW", 28, 14, FONT_SANS, 40, 13)
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.fill()
    return cv.image()


def marker_lock():
    w, h = PREVIEW_W, PREVIEW_H
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 0, 0, w, h, 8)
    set_color(ctx, (0.05, 0.06, 0.08, 0.58))
    ctx.fill()
    cx, cy = w / 2, h / 2 + 4
    ctx.arc(cx, cy - 16, 12, math.pi, 2 * math.pi)
    ctx.line_to(cx + 12, cy - 4)
    ctx.move_to(cx - 12, cy - 4)
    ctx.line_to(cx - 12, cy - 16)
    set_color(ctx, hexrgb("#E7ECF2"))
    ctx.set_line_width(5)
    ctx.stroke()
    rounded_rect(ctx, cx - 20, cy - 6, 40, 32, 6)
    ctx.set_source(vgradient(cy - 6, cy + 26, [(0, hexrgb("#FFD56A")), (1, hexrgb("#D99A1E"))]))
    ctx.fill()
    ctx.arc(cx, cy + 7, 4.5, 0, 2 * math.pi)
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#6B4A0E"))
    ctx.fill()
    ctx.rectangle(cx - 2, cy + 8, 4, 9)
    ctx.fill()
    return cv.image()


def marker_select():
    w, h = PREVIEW_W + 8, PREVIEW_H + 8
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 11)
    set_color(ctx, hexrgb("#FFCB3D"))
    ctx.set_line_width(4)
    ctx.stroke()
    ctx.arc(w - 18, h - 18, 14, 0, 2 * math.pi)
    ctx.set_source(vgradient(h - 32, h - 4, [(0, hexrgb("#5FD36F")), (1, hexrgb("#23963E"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.set_line_width(3.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.move_to(w - 25, h - 18)
    ctx.line_to(w - 20, h - 13)
    ctx.line_to(w - 11, h - 24)
    ctx.stroke()
    return cv.image()


def delete_button():
    cv = Canvas(38, 38)
    ctx = cv.ctx
    ctx.arc(19, 19, 16.5, 0, 2 * math.pi)
    ctx.set_source(vgradient(2, 36, [(0, hexrgb("#FF6B5A")), (1, hexrgb("#C9252A"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(3.5)
    for a, b in (((13, 13), (25, 25)), ((25, 13), (13, 25))):
        ctx.move_to(*a)
        ctx.line_to(*b)
    ctx.stroke()
    return cv.image()


def add_tile():
    w, h = PREVIEW_W, PREVIEW_H
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 9)
    set_color(ctx, hexrgb("#FFF8EA", 0.75))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#B58B45"))
    ctx.set_line_width(2.5)
    ctx.set_dash([7, 5])
    ctx.stroke()
    ctx.set_dash([])
    ctx.arc(w / 2, h / 2 - 6, 24, 0, 2 * math.pi)
    ctx.set_source(vgradient(h / 2 - 30, h / 2 + 18, [(0, hexrgb("#5FD36F")), (1, hexrgb("#23963E"))]))
    ctx.fill()
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.set_line_width(6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(w / 2 - 11, h / 2 - 6)
    ctx.line_to(w / 2 + 11, h / 2 - 6)
    ctx.move_to(w / 2, h / 2 - 17)
    ctx.line_to(w / 2, h / 2 + 5)
    ctx.stroke()
    # A small photo sign under the plus.
    rounded_rect(ctx, w / 2 - 17, h / 2 + 28, 34, 24, 4)
    set_color(ctx, hexrgb("#B58B45"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.move_to(w / 2 - 13, h / 2 + 48)
    ctx.line_to(w / 2 - 4, h / 2 + 37)
    ctx.line_to(w / 2 + 3, h / 2 + 44)
    ctx.line_to(w / 2 + 7, h / 2 + 40)
    ctx.line_to(w / 2 + 13, h / 2 + 48)
    ctx.close_path()
    ctx.fill()
    ctx.arc(w / 2 + 8, h / 2 + 34, 2.6, 0, 2 * math.pi)
    ctx.fill()
    return cv.image()


def arrow(right):
    cv = Canvas(36, 60)
    ctx = cv.ctx
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    pts = [(10, 8), (26, 30), (10, 52)] if right else [(26, 8), (10, 30), (26, 52)]
    for width, col in ((11, hexrgb("#7A5220", 0.9)), (6.5, hexrgb("#FFD56A"))):
        ctx.move_to(*pts[0])
        for p in pts[1:]:
            ctx.line_to(*p)
        set_color(ctx, col)
        ctx.set_line_width(width)
        ctx.stroke()
    return cv.image()


def win_ribbon():
    w, h = 420, 110
    cv = Canvas(w, h)
    ctx = cv.ctx
    for side in (-1, 1):
        x = w / 2 + side * 160
        ctx.move_to(x, 40)
        ctx.line_to(x + side * 48, 40)
        ctx.line_to(x + side * 32, 66)
        ctx.line_to(x + side * 48, 92)
        ctx.line_to(x, 92)
        ctx.close_path()
        set_color(ctx, hexrgb("#9E1E2A"))
        ctx.fill()
    ctx.move_to(44, 28)
    ctx.curve_to(140, 14, w - 140, 14, w - 44, 28)
    ctx.line_to(w - 44, 84)
    ctx.curve_to(w - 140, 70, 140, 70, 44, 84)
    ctx.close_path()
    ctx.set_source(vgradient(16, 84, [(0, hexrgb("#FF6257")), (1, hexrgb("#C41E2C"))]))
    ctx.fill_preserve()
    set_color(ctx, GOLD)
    ctx.set_line_width(3)
    ctx.stroke()
    for x in (82, w - 82):
        _star(ctx, x, 50, 13)
        ctx.set_source(vgradient(37, 63, [(0, hexrgb("#FFF3B0")), (1, hexrgb("#F2B01E"))]))
        ctx.fill()
    return cv.image()


def win_stars():
    w, h = 260, 80
    cv = Canvas(w, h)
    ctx = cv.ctx
    for x, y, r in ((60, 48, 24), (130, 36, 32), (200, 48, 24)):
        _star(ctx, x, y + 2, r)
        set_color(ctx, hexrgb("#A8650A"))
        ctx.fill()
        _star(ctx, x, y, r)
        ctx.set_source(vgradient(y - r, y + r, [(0, hexrgb("#FFF3B0")), (1, hexrgb("#F2A516"))]))
        ctx.fill_preserve()
        set_color(ctx, hexrgb("#FFFFFF"))
        ctx.set_line_width(2)
        ctx.stroke()
    return cv.image()


def divider():
    cv = Canvas(80, 6)
    ctx = cv.ctx
    ctx.rectangle(0, 2, 80, 2)
    g = cairo.LinearGradient(0, 0, 80, 0)
    g.add_color_stop_rgba(0, 0.85, 0.72, 0.45, 0)
    g.add_color_stop_rgba(0.5, 0.85, 0.72, 0.45, 1)
    g.add_color_stop_rgba(1, 0.85, 0.72, 0.45, 0)
    ctx.set_source(g)
    ctx.fill()
    return cv.image()


def game_sheet_frames():
    """Every interface frame of GameScene/game.plist except the previews."""
    f = {}
    f.update(buttons())
    f["btn_close.png"] = round_close_button()
    for icon, name in (("undo", "undo_button.png"), ("redo", "redo_button.png"), ("tip", "tip_button.png"),
                       ("prop", "prop_button.png"), ("start", "start_button.png"), ("theme", "theme_button.png"),
                       ("setting", "setting_button.png")):
        f[name] = menu_tile(icon)
    f["undo_button_grey.png"] = menu_tile("undo", enabled=False)
    f["redo_button_grey.png"] = menu_tile("redo", enabled=False)
    f["appwall_button.png"] = appwall_button()
    f["badge_red.png"] = badge()
    f["open_button.png"] = switch(True)
    f["off_button.png"] = switch(False)
    f["check_box.png"] = check_box()
    f["check_mark.png"] = check_mark()
    f["dialog_panel.png"] = cream_panel()
    f["popup_panel.png"] = bubble_panel()
    f["popup_arrow.png"] = bubble_arrow()
    f["page_head.png"] = page_head()
    f["list_panel.png"] = list_panel()
    f["row_panel.png"] = row_panel()
    f["style_page.png"] = style_page_panel()
    f["tips_back.png"] = tips_pill(False)
    f["tips_back_warn.png"] = tips_pill(True)
    f["head_bar.png"] = head_bar()
    f["menu_bar.png"] = menu_bar()
    f["cell_move.png"] = cell("move")
    f["cell_help.png"] = cell("help")
    for n in range(1, 5):
        f["cell_down_%d.png" % n] = cell("down", 5 - n)
    f["combo_back.png"] = combo_ribbon()
    f["combo_5_points.png"] = points_badge("+5")
    f["combo_10_points.png"] = points_badge("+10")
    f["new_mark.png"] = marker_new()
    f["lock_mark.png"] = marker_lock()
    f["select_mark.png"] = marker_select()
    f["delete_button.png"] = delete_button()
    f["add_button.png"] = add_tile()
    f["arrow_left.png"] = arrow(False)
    f["arrow_right.png"] = arrow(True)
    f["win_ribbon.png"] = win_ribbon()
    f["win_stars.png"] = win_stars()
    f["divider.png"] = divider()
    return f
