"""Card faces (four styles), court figures and card backs.

Every face style supplies the parts the card node dresses its face layout
with: a face background, the small, middle and big suit, the rank in both
colours and (except the plain style 4) a figure for each court card. The
layout positions of the parts live here too, so the layouts and the
pictures cannot drift apart.
"""
import math

import cairo

from .common import (CARD_H, CARD_R, CARD_W, FONT_SANS, FONT_SERIF, Canvas, fit_text_path, hexrgb, mix,
                     radial, rng, rounded_rect, set_color, shade, vgradient)
from .suits import CLUB, DIAMOND, HEART, SPADE, SUITS, is_red, suit_path

RANK_TEXT = {1: "A", 11: "J", 12: "Q", 13: "K"}


def rank_text(face):
    return RANK_TEXT.get(face, str(face))


class FaceStyle:
    def __init__(self, sid, prefix, title, **kw):
        self.id = sid
        self.prefix = prefix
        self.title = title
        self.__dict__.update(kw)

    def suit_color(self, suit):
        return self.suit_colors[suit]

    def rank_color(self, red):
        return self.red if red else self.black


# Positions are centres in the face layout's space (origin bottom-left of the
# 88 x 124 card, y up); sizes are the pictures' design sizes.
#
# A squeezed column shows as little as INDEX_STRIP of a card under the next
# one, so the corner index (rank, small suit beside it, middle suit in the
# other corner) lies wholly inside that strip, and the big suit and the
# figures stay below the widest strip a column gives (40), so no part is
# ever cut into a sliver by the card lying on it.
INDEX_STRIP = 16
WIDEST_STRIP = 40
INDEX_Y = CARD_H - 8  # the index row's centre: 14-unit pictures from 1 to 15 under the top edge
FACE_STYLES = [
    FaceStyle(1, "classic_", "Classic",
              paper=("#FFFFFF", "#F1F3F6"), edge="#9AA3AE", font=FONT_SANS, condense=0.6,
              black=hexrgb("#1B1F27"), red=hexrgb("#D0202E"),
              suit_colors={SPADE: hexrgb("#1B1F27"), CLUB: hexrgb("#1B1F27"),
                           HEART: hexrgb("#D0202E"), DIAMOND: hexrgb("#D0202E")},
              num=((18, 14), (12, INDEX_Y)), small=(12, (29, INDEX_Y)), middle=(12, (76, INDEX_Y)),
              big=(50, (44, 46)), people=(60, 72), figures="classic"),
    FaceStyle(2, "bold_", "Large print",
              paper=("#FFFFFF", "#F4F1EA"), edge="#8E96A0", font=FONT_SANS, condense=0.58,
              black=hexrgb("#111318"), red=hexrgb("#E0142A"),
              suit_colors={SPADE: hexrgb("#111318"), CLUB: hexrgb("#111318"),
                           HEART: hexrgb("#E0142A"), DIAMOND: hexrgb("#E0142A")},
              num=((20, 14), (13, INDEX_Y)), small=(12, (31, INDEX_Y)), middle=(12, (76, INDEX_Y)),
              big=(58, (44, 46)), people=(60, 64), figures="modern"),
    FaceStyle(3, "royal_", "Royal",
              paper=("#FFF9EA", "#F3E6C6"), edge="#B8955A", font=FONT_SERIF, condense=0.6,
              black=hexrgb("#1E2A48"), red=hexrgb("#A3172B"),
              suit_colors={SPADE: hexrgb("#1E2A48"), CLUB: hexrgb("#1E2A48"),
                           HEART: hexrgb("#A3172B"), DIAMOND: hexrgb("#A3172B")},
              num=((18, 14), (12, INDEX_Y)), small=(12, (29, INDEX_Y)), middle=(12, (76, INDEX_Y)),
              big=(50, (44, 46)), people=(60, 72), figures="royal"),
    FaceStyle(4, "night_", "Night",
              paper=("#2C3547", "#1C2230"), edge="#59657C", font=FONT_SANS, condense=0.6,
              black=hexrgb("#EEF2F8"), red=hexrgb("#FF6F6B"),
              suit_colors={SPADE: hexrgb("#EEF2F8"), CLUB: hexrgb("#EEF2F8"),
                           HEART: hexrgb("#FF6F6B"), DIAMOND: hexrgb("#FF6F6B")},
              num=((18, 14), (12, INDEX_Y)), small=(12, (29, INDEX_Y)), middle=(12, (76, INDEX_Y)),
              big=(54, (44, 46)), people=None, figures=None),
]


def style_by_id(sid):
    for s in FACE_STYLES:
        if s.id == sid:
            return s
    raise KeyError(sid)


def card_outline(ctx, inset=0.0, r=CARD_R):
    rounded_rect(ctx, inset, inset, CARD_W - 2 * inset, CARD_H - 2 * inset, r - inset)


def face_background(style):
    cv = Canvas(CARD_W, CARD_H)
    ctx = cv.ctx
    top, bottom = hexrgb(style.paper[0]), hexrgb(style.paper[1])
    card_outline(ctx, 0.5)
    ctx.set_source(vgradient(0, CARD_H, [(0, top), (1, bottom)]))
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    set_color(ctx, hexrgb(style.edge))
    ctx.stroke()
    if style.id == 3:
        # A thin gilt frame inside the edge gives the royal deck its print look.
        set_color(ctx, hexrgb("#C9A04A", 0.9))
        ctx.set_line_width(0.7)
        rounded_rect(ctx, 3.2, 3.2, CARD_W - 6.4, CARD_H - 6.4, 4.5)
        ctx.stroke()
        set_color(ctx, hexrgb("#C9A04A", 0.45))
        ctx.set_line_width(0.4)
        rounded_rect(ctx, 4.6, 4.6, CARD_W - 9.2, CARD_H - 9.2, 3.5)
        ctx.stroke()
    elif style.id == 4:
        set_color(ctx, (1, 1, 1, 0.07))
        ctx.set_line_width(0.8)
        card_outline(ctx, 2.5, CARD_R - 1)
        ctx.stroke()
    else:
        # A soft highlight along the top edge reads as a glossy card stock.
        card_outline(ctx, 1.0)
        ctx.set_source(vgradient(0, 18, [(0, (1, 1, 1, 0.9)), (1, (1, 1, 1, 0))]))
        ctx.fill()
    return cv.image()


def suit_picture(style, suit, size):
    pad = 1 if size < 30 else 2  # whole design units keep the picture on the pixel grid
    cv = Canvas(size + 2 * pad, size + 2 * pad)
    ctx = cv.ctx
    c = style.suit_color(suit)
    cx = cy = size / 2 + pad
    suit_path(ctx, suit, cx, cy, size)
    if style.id == 4:
        set_color(ctx, c)
    else:
        ctx.set_source(vgradient(cy - size / 2, cy + size / 2, [(0, shade(c, 1.18)), (1, shade(c, 0.86))]))
    ctx.fill()
    if size >= 30 and style.id != 4:
        # A faint sheen on the big suits only; at small sizes it would blur the shape.
        ctx.save()
        suit_path(ctx, suit, cx, cy, size)
        ctx.clip()
        ctx.set_source(radial(cx - size * 0.18, cy - size * 0.22, 0, size * 0.55,
                              [(0, (1, 1, 1, 0.28)), (1, (1, 1, 1, 0))]))
        ctx.paint()
        ctx.restore()
    return cv.image()


def rank_picture(style, face, red):
    (w, h), _ = style.num
    cv = Canvas(w, h)
    ctx = cv.ctx
    text = rank_text(face)
    cap_h = h * 0.86
    fit_text_path(ctx, text, w / 2, h / 2, style.font, w * 0.98, cap_h, bold=True,
                  condense_to=style.condense)
    set_color(ctx, style.rank_color(red))
    ctx.fill()
    return cv.image()


# ---------------------------------------------------------------------------
# Court figures


class FigurePalette:
    def __init__(self, **kw):
        self.__dict__.update(kw)


def figure_palette(kind, suit):
    red = is_red(suit)
    if kind == "royal":
        return FigurePalette(
            bg=hexrgb("#F6EBCF"), frame=hexrgb("#A27B3C"),
            robe=hexrgb("#8E1F2E") if red else hexrgb("#22335E"),
            robe2=hexrgb("#22335E") if red else hexrgb("#8E1F2E"),
            gold=hexrgb("#D2A447"), gold_dark=hexrgb("#8C6A26"), skin=hexrgb("#F1D2B1"),
            line=hexrgb("#3A2A1A"), white=hexrgb("#FBF6EA"), suit=hexrgb("#8E1F2E") if red else hexrgb("#1E2A48"))
    if kind == "modern":
        return FigurePalette(
            bg=hexrgb("#FDE9E7") if red else hexrgb("#E6ECF7"), frame=hexrgb("#E0142A") if red else hexrgb("#1D2B4F"),
            robe=hexrgb("#E33447") if red else hexrgb("#2F4B8F"),
            robe2=hexrgb("#FFB531"),
            gold=hexrgb("#FFC132"), gold_dark=hexrgb("#C98A06"), skin=hexrgb("#F7C9A2"),
            line=hexrgb("#2A2230"), white=hexrgb("#FFFFFF"), suit=hexrgb("#E0142A") if red else hexrgb("#111318"))
    return FigurePalette(
        bg=hexrgb("#FFF7E2"), frame=hexrgb("#D0202E") if red else hexrgb("#1B1F27"),
        robe=hexrgb("#C9252F") if red else hexrgb("#26439A"),
        robe2=hexrgb("#26439A") if red else hexrgb("#C9252F"),
        gold=hexrgb("#EDB72F"), gold_dark=hexrgb("#A47912"), skin=hexrgb("#F7D5B5"),
        line=hexrgb("#1E1A18"), white=hexrgb("#FFFFFF"), suit=hexrgb("#D0202E") if red else hexrgb("#1B1F27"))


def _stroke_fill(ctx, fill, line, width):
    set_color(ctx, fill)
    ctx.fill_preserve()
    set_color(ctx, line)
    ctx.set_line_width(width)
    ctx.stroke()


def _hair_color(rank, suit):
    if rank == 13:
        return hexrgb("#E9E4DA")
    if rank == 12:
        return hexrgb("#E2B24A") if suit in (HEART, SPADE) else hexrgb("#7A4A25")
    return hexrgb("#6B3F1F") if suit in (HEART, CLUB) else hexrgb("#C98B3A")


def draw_bust(ctx, rank, suit, pal, w, hh, lw):
    """One half of a court figure: a bust whose chest is cut by the line y = hh."""
    u = w / 60.0
    cx = w / 2
    hy = hh * 0.44
    hrx, hry = 7.0 * u, 8.4 * u
    hair = _hair_color(rank, suit)

    # Long hair behind the queen's shoulders.
    if rank == 12:
        ctx.move_to(cx - hrx * 1.05, hy - hry * 0.4)
        ctx.curve_to(cx - hrx * 1.9, hy + hry * 0.6, cx - hrx * 1.9, hy + hry * 1.7, cx - hrx * 2.2, hh * 0.98)
        ctx.line_to(cx + hrx * 2.2, hh * 0.98)
        ctx.curve_to(cx + hrx * 1.9, hy + hry * 1.7, cx + hrx * 1.9, hy + hry * 0.6, cx + hrx * 1.05, hy - hry * 0.4)
        ctx.close_path()
        _stroke_fill(ctx, hair, pal.line, lw)

    # Robe with a gilt neckline and a placket down the middle.
    ctx.move_to(cx - 21 * u, hh + 0.5)
    ctx.curve_to(cx - 22 * u, hh * 0.84, cx - 16 * u, hh * 0.71, cx - 6 * u, hh * 0.68)
    ctx.line_to(cx + 6 * u, hh * 0.68)
    ctx.curve_to(cx + 16 * u, hh * 0.71, cx + 22 * u, hh * 0.84, cx + 21 * u, hh + 0.5)
    ctx.close_path()
    _stroke_fill(ctx, pal.robe, pal.line, lw)
    # Shoulder panels in the second colour.
    for side in (-1, 1):
        ctx.move_to(cx + side * 21 * u, hh + 0.5)
        ctx.curve_to(cx + side * 22 * u, hh * 0.84, cx + side * 18 * u, hh * 0.74, cx + side * 12.5 * u, hh * 0.71)
        ctx.line_to(cx + side * 13.5 * u, hh + 0.5)
        ctx.close_path()
        _stroke_fill(ctx, pal.robe2, pal.line, lw * 0.8)
    ctx.rectangle(cx - 3.2 * u, hh * 0.70, 6.4 * u, hh * 0.32)
    _stroke_fill(ctx, pal.gold, pal.line, lw * 0.8)
    for i in range(3):
        ctx.arc(cx, hh * 0.78 + i * hh * 0.08, 0.9 * u, 0, 2 * math.pi)
        set_color(ctx, pal.gold_dark)
        ctx.fill()

    # Ruff collar for king and queen, a plain band for the jack.
    if rank in (12, 13):
        n = 9
        ctx.move_to(cx - 11 * u, hh * 0.70)
        for i in range(n):
            x0 = cx - 11 * u + i * 22 * u / n
            x1 = x0 + 22 * u / n
            ctx.curve_to(x0, hh * 0.80, x1, hh * 0.80, x1, hh * 0.70)
        ctx.curve_to(cx + 6 * u, hh * 0.62, cx - 6 * u, hh * 0.62, cx - 11 * u, hh * 0.70)
        ctx.close_path()
        _stroke_fill(ctx, pal.white, pal.line, lw * 0.8)
    else:
        ctx.move_to(cx - 9 * u, hh * 0.70)
        ctx.curve_to(cx - 4 * u, hh * 0.76, cx + 4 * u, hh * 0.76, cx + 9 * u, hh * 0.70)
        ctx.curve_to(cx + 4 * u, hh * 0.66, cx - 4 * u, hh * 0.66, cx - 9 * u, hh * 0.70)
        ctx.close_path()
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.8)

    # Neck and head.
    ctx.rectangle(cx - 2.8 * u, hy + hry * 0.6, 5.6 * u, hry * 0.7)
    _stroke_fill(ctx, pal.skin, pal.line, lw * 0.7)
    ctx.save()
    ctx.translate(cx, hy)
    ctx.scale(hrx, hry)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    _stroke_fill(ctx, pal.skin, pal.line, lw)

    # Hair framing the face.
    ctx.move_to(cx - hrx * 1.02, hy + hry * 0.1)
    ctx.curve_to(cx - hrx * 1.15, hy - hry * 1.05, cx + hrx * 1.15, hy - hry * 1.05, cx + hrx * 1.02, hy + hry * 0.1)
    ctx.curve_to(cx + hrx * 0.7, hy - hry * 0.55, cx - hrx * 0.7, hy - hry * 0.55, cx - hrx * 1.02, hy + hry * 0.1)
    ctx.close_path()
    _stroke_fill(ctx, hair, pal.line, lw * 0.8)

    # Face: brows, eyes, nose, mouth.
    set_color(ctx, pal.line)
    ctx.set_line_width(lw * 0.75)
    for side in (-1, 1):
        ctx.move_to(cx + side * 1.2 * u, hy - hry * 0.12)
        ctx.line_to(cx + side * 4.6 * u, hy - hry * 0.2)
        ctx.stroke()
        ctx.arc(cx + side * 2.8 * u, hy + hry * 0.05, 0.85 * u, 0, 2 * math.pi)
        ctx.fill()
    ctx.move_to(cx, hy + hry * 0.05)
    ctx.curve_to(cx - 1.1 * u, hy + hry * 0.3, cx - 0.6 * u, hy + hry * 0.38, cx + 0.6 * u, hy + hry * 0.36)
    ctx.stroke()
    if rank == 13:
        # Beard and moustache.
        ctx.move_to(cx - hrx * 0.95, hy + hry * 0.15)
        ctx.curve_to(cx - hrx * 0.9, hy + hry * 1.45, cx + hrx * 0.9, hy + hry * 1.45, cx + hrx * 0.95, hy + hry * 0.15)
        ctx.curve_to(cx + hrx * 0.5, hy + hry * 0.75, cx - hrx * 0.5, hy + hry * 0.75, cx - hrx * 0.95, hy + hry * 0.15)
        ctx.close_path()
        _stroke_fill(ctx, hair, pal.line, lw * 0.8)
        ctx.move_to(cx - 3.8 * u, hy + hry * 0.55)
        ctx.curve_to(cx - 1.5 * u, hy + hry * 0.35, cx + 1.5 * u, hy + hry * 0.35, cx + 3.8 * u, hy + hry * 0.55)
        ctx.curve_to(cx + 1.5 * u, hy + hry * 0.5, cx - 1.5 * u, hy + hry * 0.5, cx - 3.8 * u, hy + hry * 0.55)
        ctx.close_path()
        _stroke_fill(ctx, hair, pal.line, lw * 0.6)
    else:
        ctx.move_to(cx - 1.8 * u, hy + hry * 0.58)
        ctx.curve_to(cx - 0.6 * u, hy + hry * 0.7, cx + 0.6 * u, hy + hry * 0.7, cx + 1.8 * u, hy + hry * 0.58)
        set_color(ctx, hexrgb("#B8323A"))
        ctx.set_line_width(lw * 0.9)
        ctx.stroke()
        if rank == 11:
            ctx.move_to(cx - 3.2 * u, hy + hry * 0.46)
            ctx.curve_to(cx - 1.2 * u, hy + hry * 0.3, cx + 1.2 * u, hy + hry * 0.3, cx + 3.2 * u, hy + hry * 0.46)
            set_color(ctx, hair)
            ctx.set_line_width(lw * 1.3)
            ctx.stroke()

    # Headwear.
    top = hy - hry * 0.78
    if rank == 13:
        ctx.move_to(cx - hrx * 1.0, top + 2.2 * u)
        ctx.line_to(cx - hrx * 1.1, top - 8.5 * u)
        ctx.line_to(cx - hrx * 0.5, top - 4.0 * u)
        ctx.line_to(cx, top - 10.5 * u)
        ctx.line_to(cx + hrx * 0.5, top - 4.0 * u)
        ctx.line_to(cx + hrx * 1.1, top - 8.5 * u)
        ctx.line_to(cx + hrx * 1.0, top + 2.2 * u)
        ctx.close_path()
        _stroke_fill(ctx, pal.gold, pal.line, lw)
        ctx.rectangle(cx - hrx * 1.02, top - 0.2 * u, hrx * 2.04, 2.6 * u)
        _stroke_fill(ctx, pal.gold_dark, pal.line, lw * 0.7)
        for i, x in enumerate((-hrx * 0.55, 0, hrx * 0.55)):
            ctx.arc(cx + x, top + 1.1 * u, 0.95 * u, 0, 2 * math.pi)
            set_color(ctx, pal.robe2 if i == 1 else pal.robe)
            ctx.fill()
        for x, y in ((-hrx * 1.1, top - 8.5 * u), (0, top - 10.5 * u), (hrx * 1.1, top - 8.5 * u)):
            ctx.arc(cx + x, y, 1.0 * u, 0, 2 * math.pi)
            _stroke_fill(ctx, pal.white, pal.line, lw * 0.5)
    elif rank == 12:
        ctx.move_to(cx - hrx * 0.95, top + 1.8 * u)
        pts = 5
        for i in range(pts + 1):
            x = cx - hrx * 0.95 + i * (hrx * 1.9) / pts
            ctx.line_to(x, top - (5.5 if i % 2 == 0 else 3.0) * u)
        ctx.line_to(cx + hrx * 0.95, top + 1.8 * u)
        ctx.close_path()
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.9)
        for i in range(0, pts + 1, 2):
            x = cx - hrx * 0.95 + i * (hrx * 1.9) / pts
            ctx.arc(x, top - 5.8 * u, 0.9 * u, 0, 2 * math.pi)
            _stroke_fill(ctx, pal.white, pal.line, lw * 0.45)
        ctx.arc(cx, top - 0.4 * u, 1.1 * u, 0, 2 * math.pi)
        set_color(ctx, pal.robe)
        ctx.fill()
    else:
        # A soft cap with a feather.
        ctx.move_to(cx - hrx * 1.25, top + 2.0 * u)
        ctx.curve_to(cx - hrx * 1.3, top - 6.5 * u, cx + hrx * 1.4, top - 7.0 * u, cx + hrx * 1.3, top + 2.0 * u)
        ctx.close_path()
        _stroke_fill(ctx, pal.robe2, pal.line, lw)
        ctx.rectangle(cx - hrx * 1.25, top + 0.2 * u, hrx * 2.55, 2.2 * u)
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.7)
        ctx.move_to(cx + hrx * 0.9, top - 1.0 * u)
        ctx.curve_to(cx + hrx * 2.4, top - 6.0 * u, cx + hrx * 2.6, top - 11.0 * u, cx + hrx * 1.6, top - 12.0 * u)
        ctx.curve_to(cx + hrx * 1.9, top - 8.0 * u, cx + hrx * 1.4, top - 4.0 * u, cx + hrx * 0.9, top - 1.0 * u)
        ctx.close_path()
        _stroke_fill(ctx, pal.white, pal.line, lw * 0.7)

    # What each figure holds: a sceptre, a flower, a halberd.
    if rank == 13:
        x = cx + 18.5 * u
        ctx.rectangle(x - 1.1 * u, hh * 0.34, 2.2 * u, hh * 0.68)
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.7)
        ctx.arc(x, hh * 0.31, 3.0 * u, 0, 2 * math.pi)
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.8)
        ctx.move_to(x - 1.6 * u, hh * 0.25)
        ctx.line_to(x, hh * 0.17)
        ctx.line_to(x + 1.6 * u, hh * 0.25)
        set_color(ctx, pal.line)
        ctx.set_line_width(lw * 0.7)
        ctx.stroke()
    elif rank == 12:
        x, y = cx - 17 * u, hh * 0.62
        ctx.move_to(x + 2 * u, hh + 0.5)
        ctx.curve_to(x + 1 * u, hh * 0.85, x, hh * 0.75, x, y)
        set_color(ctx, hexrgb("#3C7A3A"))
        ctx.set_line_width(lw * 1.1)
        ctx.stroke()
        for i in range(5):
            a = i * 2 * math.pi / 5 - math.pi / 2
            ctx.arc(x + math.cos(a) * 2.2 * u, y + math.sin(a) * 2.2 * u, 2.0 * u, 0, 2 * math.pi)
            _stroke_fill(ctx, pal.robe if not is_red(suit) else hexrgb("#E8506A"), pal.line, lw * 0.5)
        ctx.arc(x, y, 1.4 * u, 0, 2 * math.pi)
        _stroke_fill(ctx, pal.gold, pal.line, lw * 0.5)
    else:
        x = cx - 19 * u
        ctx.rectangle(x - 0.9 * u, hh * 0.18, 1.8 * u, hh * 0.84)
        _stroke_fill(ctx, hexrgb("#8A5A2B"), pal.line, lw * 0.6)
        ctx.move_to(x, hh * 0.06)
        ctx.line_to(x + 2.2 * u, hh * 0.2)
        ctx.line_to(x - 2.2 * u, hh * 0.2)
        ctx.close_path()
        _stroke_fill(ctx, hexrgb("#C9CED6"), pal.line, lw * 0.6)
        ctx.move_to(x + 0.9 * u, hh * 0.22)
        ctx.curve_to(x + 6 * u, hh * 0.2, x + 6 * u, hh * 0.38, x + 0.9 * u, hh * 0.36)
        ctx.close_path()
        _stroke_fill(ctx, hexrgb("#C9CED6"), pal.line, lw * 0.6)

    # The suit on a medallion over the chest.
    my = hh * 0.9
    ctx.arc(cx + 9.5 * u, my, 4.2 * u, 0, 2 * math.pi)
    _stroke_fill(ctx, pal.white, pal.line, lw * 0.6)
    suit_path(ctx, suit, cx + 9.5 * u, my, 5.6 * u)
    set_color(ctx, pal.suit)
    ctx.fill()


def people_picture(style, suit, rank):
    w, h = style.people
    cv = Canvas(w, h)
    ctx = cv.ctx
    pal = figure_palette(style.figures, suit)
    lw = 0.55
    if style.figures == "modern":
        # One large bust in a rounded frame: bolder and simpler at small sizes.
        rounded_rect(ctx, 0.8, 0.8, w - 1.6, h - 1.6, 7)
        ctx.set_source(vgradient(0, h, [(0, shade(pal.bg, 1.3)), (1, pal.bg)]))
        ctx.fill_preserve()
        set_color(ctx, pal.frame)
        ctx.set_line_width(1.2)
        ctx.stroke()
        ctx.save()
        rounded_rect(ctx, 0.8, 0.8, w - 1.6, h - 1.6, 7)
        ctx.clip()
        ctx.arc(w / 2, h * 0.42, w * 0.36, 0, 2 * math.pi)
        set_color(ctx, shade(pal.frame, 1.0)[:3] + (0.12,))
        ctx.fill()
        # The bust is drawn for a wider frame and cropped, so the head fills it.
        ctx.translate(-w * 0.14, 0)
        draw_bust(ctx, rank, suit, pal, w * 1.28, h, lw * 1.3)
        ctx.restore()
        return cv.image()

    # Double-headed figure, as on printed decks: the lower half is the upper
    # half turned about the centre, so the card reads the same both ways up.
    r = 5.5 if style.figures == "classic" else 3.0
    rounded_rect(ctx, 0.6, 0.6, w - 1.2, h - 1.2, r)
    set_color(ctx, pal.bg)
    ctx.fill()
    ctx.save()
    rounded_rect(ctx, 0.6, 0.6, w - 1.2, h - 1.2, r)
    ctx.clip()
    hh = h / 2
    grow = 1.14  # drawn for a wider frame and cropped, so the figure fills the panel
    for turn in (False, True):
        ctx.save()
        if turn:
            ctx.translate(w, h)
            ctx.rotate(math.pi)
        ctx.translate(-w * (grow - 1) / 2, 0)
        draw_bust(ctx, rank, suit, pal, w * grow, hh, lw)
        ctx.restore()
    ctx.restore()
    ctx.move_to(3, hh)
    ctx.line_to(w - 3, hh)
    set_color(ctx, pal.frame)
    ctx.set_line_width(0.6)
    ctx.stroke()
    rounded_rect(ctx, 0.6, 0.6, w - 1.2, h - 1.2, r)
    set_color(ctx, pal.frame)
    ctx.set_line_width(1.1 if style.figures == "classic" else 0.9)
    ctx.stroke()
    if style.figures == "royal":
        rounded_rect(ctx, 2.4, 2.4, w - 4.8, h - 4.8, 2)
        set_color(ctx, hexrgb("#C9A04A", 0.8))
        ctx.set_line_width(0.5)
        ctx.stroke()
    return cv.image()


def face_parts(style):
    """Every face-part picture of a style, by frame name."""
    p = style.prefix
    parts = {p + "card_front.png": face_background(style)}
    for s in SUITS:
        parts[p + "card_type_%d.png" % s] = suit_picture(style, s, style.small[0])
        parts[p + "card_middle_%d.png" % s] = suit_picture(style, s, style.middle[0])
        parts[p + "card_type_big_%d.png" % s] = suit_picture(style, s, style.big[0])
    for face in range(1, 14):
        parts[p + "black_%d.png" % face] = rank_picture(style, face, False)
        parts[p + "red_%d.png" % face] = rank_picture(style, face, True)
    if style.figures:
        for s in SUITS:
            for face in (11, 12, 13):
                parts[p + "people_%d_%d.png" % (s, face)] = people_picture(style, s, face)
    return parts


# ---------------------------------------------------------------------------
# Card backs


class BackStyle:
    def __init__(self, sid, frame, title, wins, base, accent, pattern):
        self.id, self.frame, self.title, self.wins = sid, frame, title, wins
        self.base, self.accent, self.pattern = hexrgb(base), hexrgb(accent), pattern


BACK_STYLES = [
    BackStyle(1, "back_1.png", "Crimson lattice", 0, "#B3162B", "#FFE3E0", "lattice"),
    BackStyle(2, "back_2.png", "Royal rosette", 0, "#1D4FA3", "#DCE8FF", "rosette"),
    BackStyle(3, "back_3.png", "Emerald chevrons", 1, "#137A4B", "#D9F5E6", "chevron"),
    BackStyle(4, "back_4.png", "Starry night", 3, "#3B2479", "#FFE9A8", "stars"),
    BackStyle(5, "back_5.png", "Amber sunburst", 5, "#E07A12", "#FFF1D6", "sunburst"),
    BackStyle(6, "back_6.png", "Teal waves", 10, "#0F7C86", "#D5FAFA", "waves"),
    BackStyle(7, "back_7.png", "Onyx and gold", 20, "#16161C", "#E3B649", "deco"),
    BackStyle(8, "back_8.png", "Rose garden", 50, "#D64C86", "#FFE6F0", "hearts"),
]


def _pattern(ctx, b, x0, y0, w, h):
    a = b.accent
    cx, cy = x0 + w / 2, y0 + h / 2
    r = rng(b.frame)
    if b.pattern == "lattice":
        step = 7.0
        ctx.set_line_width(0.7)
        set_color(ctx, a[:3] + (0.55,))
        for k in range(-30, 30):
            ctx.move_to(x0 + k * step, y0)
            ctx.line_to(x0 + k * step + h, y0 + h)
            ctx.move_to(x0 + k * step, y0 + h)
            ctx.line_to(x0 + k * step + h, y0)
        ctx.stroke()
        set_color(ctx, a[:3] + (0.8,))
        for i in range(-2, 16):
            for j in range(-2, 24):
                px = x0 + i * step + (step / 2 if j % 2 else 0)
                py = y0 + j * step / 2
                ctx.arc(px, py, 0.8, 0, 2 * math.pi)
                ctx.fill()
    elif b.pattern == "rosette":
        ctx.set_line_width(0.6)
        set_color(ctx, a[:3] + (0.5,))
        for i in range(0, 24):
            ang = i * math.pi / 12
            ctx.save()
            ctx.translate(cx, cy)
            ctx.rotate(ang)
            ctx.scale(1.0, 0.38)
            ctx.arc(0, 0, 30, 0, 2 * math.pi)
            ctx.restore()
            ctx.stroke()
        for rad in (8, 33, 38):
            ctx.arc(cx, cy, rad, 0, 2 * math.pi)
            ctx.stroke()
        set_color(ctx, a[:3] + (0.35,))
        for i in range(0, 14):
            for j in range(0, 20):
                ctx.arc(x0 + 3 + i * 6.2, y0 + 3 + j * 6.2, 0.55, 0, 2 * math.pi)
                ctx.fill()
        suit_path(ctx, SPADE, cx, cy, 11)
        set_color(ctx, a[:3] + (0.9,))
        ctx.fill()
    elif b.pattern == "chevron":
        ctx.set_line_width(2.2)
        for k in range(-2, 24):
            set_color(ctx, a[:3] + ((0.5 if k % 2 else 0.22),))
            y = y0 + k * 6.5
            ctx.move_to(x0 - 2, y + 8)
            ctx.line_to(cx, y)
            ctx.line_to(x0 + w + 2, y + 8)
            ctx.stroke()
    elif b.pattern == "stars":
        ctx.set_source(radial(cx, cy - 10, 0, h * 0.7, [(0, shade(b.base, 1.35)), (1, shade(b.base, 0.7))]))
        ctx.paint()
        for _ in range(70):
            px, py = x0 + r.random() * w, y0 + r.random() * h
            rad = 0.25 + r.random() ** 3 * 1.1
            set_color(ctx, a[:3] + (0.35 + r.random() * 0.65,))
            ctx.arc(px, py, rad, 0, 2 * math.pi)
            ctx.fill()
        for px, py, s in ((cx, cy, 9.0), (cx - 22, cy - 34, 4.0), (cx + 20, cy + 32, 5.0), (cx + 24, cy - 26, 3.0),
                          (cx - 20, cy + 38, 3.2)):
            ctx.move_to(px, py - s)
            for i in range(1, 10):
                ang = -math.pi / 2 + i * math.pi / 5
                rr = s if i % 2 == 0 else s * 0.42
                ctx.line_to(px + math.cos(ang) * rr, py + math.sin(ang) * rr)
            ctx.close_path()
            set_color(ctx, a)
            ctx.fill()
    elif b.pattern == "sunburst":
        n = 28
        for i in range(n):
            a0 = i * 2 * math.pi / n
            ctx.move_to(cx, cy)
            ctx.arc(cx, cy, 120, a0, a0 + math.pi / n)
            ctx.close_path()
            set_color(ctx, a[:3] + (0.22,))
            ctx.fill()
        ctx.set_source(radial(cx, cy, 0, 45, [(0, a[:3] + (0.65,)), (1, a[:3] + (0.0,))]))
        ctx.paint()
        ctx.arc(cx, cy, 10, 0, 2 * math.pi)
        set_color(ctx, a[:3] + (0.95,))
        ctx.fill()
        ctx.arc(cx, cy, 13, 0, 2 * math.pi)
        ctx.set_line_width(0.8)
        ctx.stroke()
    elif b.pattern == "waves":
        ctx.set_line_width(1.1)
        for k in range(-2, 30):
            set_color(ctx, a[:3] + ((0.55 if k % 3 == 0 else 0.25),))
            y = y0 + k * 4.6
            ctx.move_to(x0 - 4, y)
            for i in range(12):
                xx = x0 - 4 + i * 9
                ctx.curve_to(xx + 2.5, y - 2.6, xx + 6.5, y - 2.6, xx + 9, y)
            ctx.stroke()
    elif b.pattern == "deco":
        ctx.set_line_width(0.7)
        set_color(ctx, a[:3] + (0.85,))
        for row in range(-1, 12):
            for col in range(-1, 7):
                px = x0 + col * 14 + (7 if row % 2 else 0)
                py = y0 + row * 11
                for rr in (3, 6, 9):
                    ctx.arc(px, py + 9, rr, math.pi, 2 * math.pi)
                    ctx.stroke()
        ctx.rectangle(cx - 17, cy - 23, 34, 46)
        set_color(ctx, b.base)
        ctx.fill_preserve()
        set_color(ctx, a)
        ctx.set_line_width(1.1)
        ctx.stroke()
        ctx.move_to(cx, cy - 16)
        ctx.line_to(cx + 11, cy)
        ctx.line_to(cx, cy + 16)
        ctx.line_to(cx - 11, cy)
        ctx.close_path()
        ctx.set_line_width(0.9)
        ctx.stroke()
        suit_path(ctx, DIAMOND, cx, cy, 12)
        ctx.fill()
    elif b.pattern == "hearts":
        for i in range(-1, 9):
            for j in range(-1, 12):
                px = x0 + i * 11 + (5.5 if j % 2 else 0)
                py = y0 + j * 11
                suit_path(ctx, HEART, px, py, 5.2 if (i + j) % 2 else 3.6)
                set_color(ctx, a[:3] + (0.45 if (i + j) % 2 else 0.3,))
                ctx.fill()
        ctx.arc(cx, cy, 16, 0, 2 * math.pi)
        set_color(ctx, shade(b.base, 0.85))
        ctx.fill_preserve()
        set_color(ctx, a)
        ctx.set_line_width(1.0)
        ctx.stroke()
        suit_path(ctx, HEART, cx, cy + 0.5, 15)
        ctx.fill()


def back_picture(b, w=CARD_W, h=CARD_H):
    cv = Canvas(w, h)
    ctx = cv.ctx
    sx, sy = w / CARD_W, h / CARD_H
    ctx.scale(sx, sy)
    card_outline(ctx, 0.5)
    set_color(ctx, hexrgb("#FFFFFF"))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#8F99A6"))
    ctx.set_line_width(1.0)
    ctx.stroke()
    m = 4.5
    x0, y0, iw, ih = m, m, CARD_W - 2 * m, CARD_H - 2 * m
    ctx.save()
    rounded_rect(ctx, x0, y0, iw, ih, 4)
    ctx.clip()
    ctx.set_source(vgradient(y0, y0 + ih, [(0, shade(b.base, 1.12)), (1, shade(b.base, 0.82))]))
    ctx.paint()
    _pattern(ctx, b, x0, y0, iw, ih)
    ctx.restore()
    rounded_rect(ctx, x0 + 2.5, y0 + 2.5, iw - 5, ih - 5, 2.5)
    set_color(ctx, b.accent[:3] + (0.75,))
    ctx.set_line_width(0.8)
    ctx.stroke()
    rounded_rect(ctx, x0, y0, iw, ih, 4)
    set_color(ctx, shade(b.base, 0.7))
    ctx.set_line_width(0.6)
    ctx.stroke()
    return cv.image()
