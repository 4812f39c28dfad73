"""Table backgrounds, the dialog page, the splash pictures and the effects.

Table backgrounds are square (1280 x 1280 design units): the table fits them
to the window's width in landscape and to its height in portrait, so one
square picture covers every window shape from 4:3 to tall phones.
"""
import math

import cairo
import numpy as np
from PIL import Image, ImageFilter

from .cards import CARD_H, CARD_W
from .common import (DENSITY, FONT_CJK, FONT_SANS, FONT_SERIF, Canvas, fit_text_path, hexrgb, radial, rng,
                     rounded_rect, set_color, shade, text_path, vgradient)
from .suits import CLUB, DIAMOND, HEART, SPADE, SUITS, suit_path

BG_SIZE = 1280  # design units, square


def _noise(shape, scale, seed):
    """Smooth value noise: random values on a coarse grid, resized bicubically."""
    r = np.random.default_rng(seed)
    h, w = shape
    gh, gw = max(2, int(h / scale) + 2), max(2, int(w / scale) + 2)
    grid = (r.random((gh, gw)) * 255).astype(np.uint8)
    img = Image.fromarray(grid, "L").resize((w, h), Image.BICUBIC)
    return np.asarray(img, dtype=np.float32) / 255.0 - 0.5


def _fine_noise(shape, seed, blur=0.8):
    r = np.random.default_rng(seed)
    a = (r.random(shape) * 255).astype(np.uint8)
    img = Image.fromarray(a, "L").filter(ImageFilter.GaussianBlur(blur))
    return np.asarray(img, dtype=np.float32) / 255.0 - 0.5


def _light(shape, cx, cy, radius, strength):
    h, w = shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    d = np.sqrt(((xx - cx * w) / (radius * w)) ** 2 + ((yy - cy * h) / (radius * h)) ** 2)
    return 1.0 + strength * (1.0 - np.clip(d, 0, 1.6) / 1.6) - strength * 0.35


def _compose(base, factors):
    arr = np.empty(factors.shape + (3,), dtype=np.float32)
    for i in range(3):
        arr[:, :, i] = base[i] * 255.0 * factors
    return arr


def _to_image(arr):
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), "RGB")


def felt(base, seed, fibre=0.05, mottle=0.08):
    n = BG_SIZE * DENSITY
    shape = (n, n)
    f = _light(shape, 0.42, 0.62, 0.95, 0.42)
    f = f * (1.0 + mottle * _noise(shape, 180, seed) + 0.5 * mottle * _noise(shape, 40, seed + 1))
    f = f * (1.0 + fibre * _fine_noise(shape, seed + 2))
    return _to_image(_compose(hexrgb(base), f))


def wood(seed):
    n = BG_SIZE * DENSITY
    shape = (n, n)
    yy = np.mgrid[0:n, 0:n][0].astype(np.float32)
    warp = _noise(shape, 700, seed) * 46 + _noise(shape, 90, seed + 1) * 5
    grain = np.sin((yy + warp) / 4.2 + 2.0 * _noise(shape, 400, seed + 2)) * 0.5 + 0.5
    rings = np.sin((yy + warp * 1.6) / 23.0) * 0.5 + 0.5
    plank_h = n / 7.0
    seams = np.exp(-((yy % plank_h) / 3.0) ** 2) * 0.5
    tone = 1.0 + 0.10 * _noise(shape, 320, seed + 4) + 0.06 * (np.floor(yy / plank_h) % 3 - 1)
    f = (0.86 + 0.05 * grain + 0.09 * rings - seams) * tone
    f = f * _light(shape, 0.42, 0.62, 1.0, 0.30) * (1 + 0.03 * _fine_noise(shape, seed + 3))
    light, dark = np.array(hexrgb("#9A5E33")[:3]), np.array(hexrgb("#6A3A1E")[:3])
    t = np.clip(rings * 0.7 + grain * 0.3, 0, 1)[:, :, None]
    col = (dark + (light - dark) * t) * 255.0
    return _to_image(col * f[:, :, None])


def marble(seed):
    n = BG_SIZE * DENSITY
    shape = (n, n)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float32)
    turb = _noise(shape, 400, seed) * 3.0 + _noise(shape, 120, seed + 1) * 1.4 + _noise(shape, 30, seed + 2) * 0.4
    v = np.abs(np.sin((xx * 0.6 + yy) / 260.0 + turb * 3.2))
    veins = np.clip(1.0 - v / 0.06, 0, 1) ** 2
    fine = np.clip(1.0 - np.abs(np.sin((xx - yy * 0.4) / 90.0 + turb * 5)) / 0.03, 0, 1) ** 2 * 0.5
    base = np.array(hexrgb("#1A1D22")[:3]) * 255.0
    gold = np.array(hexrgb("#C9A25A")[:3]) * 255.0
    f = _light(shape, 0.42, 0.62, 1.0, 0.5) * (1 + 0.12 * _noise(shape, 90, seed + 3))
    col = base[None, None, :] * f[:, :, None]
    m = np.clip(veins * 0.55 + fine * 0.35, 0, 1)[:, :, None]
    col = col * (1 - m) + gold[None, None, :] * m * (0.75 + 0.25 * f[:, :, None])
    return _to_image(col)


def _cairo_overlay(img, draw):
    """Draws with cairo over a PIL background (design units)."""
    cv = Canvas(BG_SIZE, BG_SIZE)
    draw(cv.ctx)
    over = cv.image()
    out = img.convert("RGBA")
    out.alpha_composite(over)
    return out.convert("RGB")


def damask(ctx, color, step, alpha):
    set_color(ctx, color[:3] + (alpha,))
    for j in range(int(BG_SIZE / step) + 2):
        for i in range(int(BG_SIZE / step) + 2):
            x = i * step + (step / 2 if j % 2 else 0)
            y = j * step
            for s, (dx, dy) in zip(SUITS, ((0, -12), (12, 0), (0, 12), (-12, 0))):
                suit_path(ctx, s, x + dx, y + dy, 13)
            ctx.fill()


def sunset(seed):
    n = BG_SIZE * DENSITY
    shape = (n, n)
    yy = np.mgrid[0:n, 0:n][0].astype(np.float32) / n
    top, mid, bot = (np.array(hexrgb(c)[:3]) * 255 for c in ("#2B1B4F", "#8A2C5A", "#E0733A"))
    t = yy[:, :, None]
    col = np.where(t < 0.6, top + (mid - top) * (t / 0.6), mid + (bot - mid) * ((t - 0.6) / 0.4))
    col = col * (1 + 0.03 * _fine_noise(shape, seed)[:, :, None])
    img = _to_image(col)
    r = rng("sunset")

    def draw(ctx):
        for _ in range(60):
            x, y = r.random() * BG_SIZE, r.random() * BG_SIZE
            rad = 20 + r.random() ** 2 * 90
            ctx.set_source(radial(x, y, 0, rad, [(0, (1, 0.85, 0.7, 0.10 + r.random() * 0.08)),
                                                 (0.7, (1, 0.85, 0.7, 0.05)), (1, (1, 0.85, 0.7, 0))]))
            ctx.arc(x, y, rad, 0, 2 * math.pi)
            ctx.fill()
    return _cairo_overlay(img, draw)


def midnight(seed):
    img = felt("#152238", seed, fibre=0.03, mottle=0.1)
    r = rng("midnight")

    def draw(ctx):
        for _ in range(500):
            x, y = r.random() * BG_SIZE, r.random() * BG_SIZE
            rad = 0.4 + r.random() ** 4 * 2.2
            set_color(ctx, (1, 1, 0.92, 0.25 + 0.6 * r.random()))
            ctx.arc(x, y, rad, 0, 2 * math.pi)
            ctx.fill()
        ctx.set_line_width(1.2)
        set_color(ctx, (0.7, 0.8, 1.0, 0.06))
        for k in range(0, BG_SIZE * 2, 64):
            ctx.move_to(k, 0)
            ctx.line_to(k - BG_SIZE, BG_SIZE)
            ctx.stroke()
    return _cairo_overlay(img, draw)


def lagoon(seed):
    n = BG_SIZE * DENSITY
    shape = (n, n)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float32)
    w1 = _noise(shape, 220, seed) * 6.0
    caust = np.abs(np.sin(xx / 70.0 + w1) * np.sin(yy / 83.0 + w1 * 0.7))
    c = np.clip(1.0 - caust / 0.12, 0, 1) ** 3
    base = np.array(hexrgb("#0E6E78")[:3]) * 255.0
    f = _light(shape, 0.42, 0.62, 1.0, 0.45) * (1 + 0.06 * _noise(shape, 120, seed + 1))
    col = base[None, None, :] * f[:, :, None] + c[:, :, None] * 38.0
    return _to_image(col)


class DeskStyle:
    def __init__(self, sid, texture, title, wins, make):
        self.id, self.texture, self.title, self.wins, self.make = sid, texture, title, wins, make


# Id 9 is the player's own photo, so the built-in styles skip it.
DESK_STYLES = [
    DeskStyle(1, "desk/desk_1.jpg", "Green felt", 0, lambda: felt("#1F7A4A", 11)),
    DeskStyle(2, "desk/desk_2.jpg", "Blue felt", 0, lambda: felt("#1D4F8C", 12)),
    DeskStyle(3, "desk/desk_3.jpg", "Walnut", 1, lambda: wood(13)),
    DeskStyle(4, "desk/desk_4.jpg", "Crimson damask",
              3, lambda: _cairo_overlay(felt("#7E1826", 14, mottle=0.06),
                                        lambda ctx: damask(ctx, hexrgb("#FFD7A0"), 96, 0.07))),
    DeskStyle(5, "desk/desk_5.jpg", "Midnight", 5, lambda: midnight(15)),
    DeskStyle(6, "desk/desk_6.jpg", "Lagoon", 10, lambda: lagoon(16)),
    DeskStyle(7, "desk/desk_7.jpg", "Sunset", 20, lambda: sunset(17)),
    DeskStyle(8, "desk/desk_8.jpg", "Black marble", 50, lambda: marble(18)),
]


def page_background():
    """set_background.jpg: the page of the full-screen dialogs and the splash.

    The dialogs stretch it to the window, so it holds no pattern that would
    show the stretch: a lit gradient with soft glints only."""
    n = BG_SIZE * DENSITY
    shape = (n, n)
    f = _light(shape, 0.5, 0.38, 0.9, 0.75)
    base = np.array(hexrgb("#14503A")[:3]) * 255.0
    col = base[None, None, :] * f[:, :, None]
    col = col * (1 + 0.02 * _noise(shape, 30, 5)[:, :, None])
    img = _to_image(col)
    r = rng("page")

    def draw(ctx):
        for _ in range(28):
            x, y = r.random() * BG_SIZE, r.random() * BG_SIZE
            rad = 40 + r.random() * 120
            ctx.set_source(radial(x, y, 0, rad, [(0, (1, 0.93, 0.7, 0.07)), (1, (1, 0.93, 0.7, 0))]))
            ctx.arc(x, y, rad, 0, 2 * math.pi)
            ctx.fill()
    return _cairo_overlay(img, draw)


# ---------------------------------------------------------------------------
# Splash pictures.

def _coin(ctx, cx, cy, rx, ry, tilt_light=1.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.arc(0, 0.12, 1, 0, 2 * math.pi)
    ctx.restore()
    set_color(ctx, hexrgb("#9C6A0E"))
    ctx.fill()
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source(radial(cx - rx * 0.3, cy - ry * 0.4, 0, rx * 1.3,
                          [(0, shade(hexrgb("#FFE9A0"), tilt_light)), (0.6, hexrgb("#F2BE34")),
                           (1, hexrgb("#C98A12"))]))
    ctx.fill()
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx * 0.74, ry * 0.74)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    set_color(ctx, hexrgb("#D69A1C", 0.8))
    ctx.set_line_width(max(0.8, rx * 0.05))
    ctx.stroke()


def pile_of_gold():
    w, h = 520, 150
    cv = Canvas(w, h)
    ctx = cv.ctx
    r = rng("pile")
    # A mound: back rows first and narrower, so nearer coins overlap them.
    rows = 7
    for row in range(rows):
        y = 34 + row * 13
        half = 50 + row * 30
        count = 3 + row * 2
        for i in range(count):
            x = w / 2 - half + (2 * half) * (i + 0.5 + (r.random() - 0.5) * 0.5) / count
            _coin(ctx, x, y + r.random() * 5, 28, 10 + r.random() * 2, 0.9 + 0.2 * row / rows)
    for i in range(8):
        x = 62 + i * 56 + (r.random() - 0.5) * 10
        _coin(ctx, x, h - 24 - r.random() * 6, 25, 20 + r.random() * 3)
    return cv.image()


def gold_coin():
    w = h = 150
    cv = Canvas(w, h)
    ctx = cv.ctx
    cx = cy = 75
    ctx.set_source(radial(cx, cy, 40, 75, [(0, (1, 0.9, 0.5, 0.55)), (1, (1, 0.9, 0.5, 0))]))
    ctx.arc(cx, cy, 75, 0, 2 * math.pi)
    ctx.fill()
    ctx.arc(cx, cy, 56, 0, 2 * math.pi)
    ctx.set_source(radial(cx - 18, cy - 22, 0, 80, [(0, hexrgb("#FFF2B8")), (0.55, hexrgb("#F5C33C")),
                                                    (1, hexrgb("#B97A0C"))]))
    ctx.fill()
    # Milled rim.
    ctx.set_line_width(2.2)
    set_color(ctx, hexrgb("#C98A12"))
    for i in range(60):
        a = i * 2 * math.pi / 60
        ctx.move_to(cx + math.cos(a) * 50, cy + math.sin(a) * 50)
        ctx.line_to(cx + math.cos(a) * 55, cy + math.sin(a) * 55)
    ctx.stroke()
    ctx.arc(cx, cy, 44, 0, 2 * math.pi)
    ctx.set_source(radial(cx + 10, cy + 14, 0, 60, [(0, hexrgb("#FBD45A")), (1, hexrgb("#E0A21E"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#FFF0B0"))
    ctx.set_line_width(2)
    ctx.stroke()
    # The four suits around a star: the coin reads as "ours" while it turns.
    for k, s in enumerate(SUITS):
        a = -math.pi / 2 + k * math.pi / 2
        suit_path(ctx, s, cx + math.cos(a) * 27, cy + math.sin(a) * 27, 16)
        set_color(ctx, hexrgb("#A8650A"))
        ctx.fill()
    ctx.move_to(cx, cy - 16)
    for i in range(1, 10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = 16 if i % 2 == 0 else 7
        ctx.line_to(cx + math.cos(a) * rr, cy + math.sin(a) * rr)
    ctx.close_path()
    set_color(ctx, hexrgb("#FFF7D0"))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#A8650A"))
    ctx.set_line_width(1.4)
    ctx.stroke()
    return cv.image()


def logo(title=None, subtitle=None):
    """The splash's fan of four aces. The game draws the title under it in the
    player's language (gold letters, a cream line and a brown rim, a soft
    shadow: game/dialogs/SplashTitle); with `title` and `subtitle` the picture
    carries them drawn the same way, for the previews."""
    w, h = 640, 210
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    # A fan of four aces above the title.
    for k, s in enumerate((SPADE, HEART, CLUB, DIAMOND)):
        ang = math.radians(-27 + k * 18)
        ctx.save()
        ctx.translate(w / 2, 150)
        ctx.rotate(ang)
        ctx.translate(0, -100)
        rounded_rect(ctx, -21, -29, 44, 62, 5)
        set_color(ctx, (0, 0, 0, 0.25))
        ctx.fill()
        rounded_rect(ctx, -22, -31, 44, 62, 5)
        ctx.set_source(vgradient(-31, 31, [(0, hexrgb("#FFFFFF")), (1, hexrgb("#EDEFF3"))]))
        ctx.fill_preserve()
        set_color(ctx, hexrgb("#8E98A5"))
        ctx.set_line_width(1.1)
        ctx.stroke()
        suit_path(ctx, s, 0, -10, 22)
        set_color(ctx, hexrgb("#D0202E") if s in (HEART, DIAMOND) else hexrgb("#1B1F27"))
        ctx.fill()
        ctx.restore()

    def line(text, cx, cy, family, max_w, max_h):
        fit_text_path(ctx, text, cx, cy + 3, family, max_w, max_h)
        set_color(ctx, (0, 0, 0, 0.35))
        ctx.set_line_width(16)
        ctx.stroke()
        fit_text_path(ctx, text, cx, cy, family, max_w, max_h)
        set_color(ctx, hexrgb("#5A2A05"))
        ctx.set_line_width(11)
        ctx.stroke_preserve()
        set_color(ctx, hexrgb("#FFF5D1"))
        ctx.set_line_width(4)
        ctx.stroke_preserve()
        ctx.set_source(vgradient(cy - max_h / 2, cy + max_h / 2, TITLE_GOLD))
        ctx.fill()

    if title:
        line(title, w / 2, 112, FONT_CJK, 420, 70)
    if subtitle:
        line(subtitle, w / 2, 178, FONT_CJK, 450, 34)
    return cv.image()


# The splash title's gold, top to bottom (the game's SplashTitle uses the same).
TITLE_GOLD = [(0, hexrgb("#FFF4B8")), (0.5, hexrgb("#FFC83A")), (1, hexrgb("#E38A0E"))]


def yellow_box():
    """The hint frame; nine-slice with insets (20, 20, 69, 98) on 109 x 138."""
    w, h = 109, 138
    cv = Canvas(w, h)
    ctx = cv.ctx
    for i, (inset, alpha) in enumerate(((2, 0.18), (4, 0.35), (6, 0.6))):
        rounded_rect(ctx, inset, inset, w - 2 * inset, h - 2 * inset, 14 - inset)
        set_color(ctx, hexrgb("#FFD23C", alpha))
        ctx.set_line_width(4)
        ctx.stroke()
    rounded_rect(ctx, 8, 8, w - 16, h - 16, 7)
    set_color(ctx, hexrgb("#FFF3A8"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    return cv.image()


def effect_suit(suit):
    w = h = 40
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.set_source(radial(20, 20, 4, 20, [(0, (1, 0.95, 0.75, 0.7)), (1, (1, 0.95, 0.75, 0))]))
    ctx.arc(20, 20, 20, 0, 2 * math.pi)
    ctx.fill()
    suit_path(ctx, suit, 20, 20, 26)
    if suit in (HEART, DIAMOND):
        ctx.set_source(vgradient(7, 33, [(0, hexrgb("#FFB1A8")), (1, hexrgb("#F0303A"))]))
    else:
        ctx.set_source(vgradient(7, 33, [(0, hexrgb("#FFFFFF")), (1, hexrgb("#FFC83A"))]))
    ctx.fill_preserve()
    set_color(ctx, (1, 1, 1, 0.9))
    ctx.set_line_width(1.4)
    ctx.stroke()
    return cv.image()


def win_halo():
    w = h = 420
    cv = Canvas(w, h)
    ctx = cv.ctx
    cx = cy = w / 2
    n = 24
    for i in range(n):
        a0 = i * 2 * math.pi / n
        ctx.move_to(cx, cy)
        ctx.arc(cx, cy, w / 2, a0, a0 + math.pi / n * 0.9)
        ctx.close_path()
        ctx.set_source(radial(cx, cy, 20, w / 2, [(0, (1, 0.9, 0.45, 0.75)), (0.6, (1, 0.85, 0.35, 0.35)),
                                                   (1, (1, 0.85, 0.35, 0))]))
        ctx.fill()
    ctx.set_source(radial(cx, cy, 0, w / 2 * 0.6, [(0, (1, 0.97, 0.8, 0.9)), (1, (1, 0.95, 0.7, 0))]))
    ctx.arc(cx, cy, w / 2, 0, 2 * math.pi)
    ctx.fill()
    return cv.image()
