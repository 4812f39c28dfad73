"""The program's icon: two fanned cards on a rounded square of table felt.

Drawn on a 256-unit square as vectors, so the same drawing gives every PNG
size the desktop's icon theme asks for and the scalable SVG.
"""
import math
import os

import cairo

from .common import REPO_DIR, hexrgb, rounded_rect, set_color, radial, vgradient
from .suits import is_red, suit_path

APP_ID = "org.freecell.FreeCell"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICON_DIR = os.path.join(REPO_DIR, "desktop", "data", "icons", "hicolor")
# The window's own icon, among the game's assets.
WINDOW_ICON = "freecell_icon.png"
WINDOW_ICON_SIZE = 128


def _card(ctx, cx, cy, angle, suit, small):
    w, h = 104, 146
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    # Shadow, paper, edge.
    rounded_rect(ctx, -w / 2 + 4, -h / 2 + 6, w, h, 12)
    set_color(ctx, hexrgb("#000000", 0.28))
    ctx.fill()
    rounded_rect(ctx, -w / 2, -h / 2, w, h, 12)
    ctx.set_source(vgradient(-h / 2, h / 2, [(0, hexrgb("#FFFFFF")), (1, hexrgb("#E9ECEF"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#5B6770"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    colour = hexrgb("#C8102E") if is_red(suit) else hexrgb("#1B1F24")
    # At the smallest sizes only the big pip reads; corners would be mush.
    suit_path(ctx, suit, 0, 8, 62 if small else 56)
    set_color(ctx, colour)
    ctx.fill()
    if not small:
        suit_path(ctx, suit, -w / 2 + 20, -h / 2 + 24, 20)
        ctx.fill()
    ctx.restore()


def draw(ctx, small=False):
    """The icon on the 256-unit square at the context's origin."""
    rounded_rect(ctx, 8, 8, 240, 240, 44)
    ctx.set_source(radial(128, 110, 10, 190, [(0, hexrgb("#2FA56A")), (1, hexrgb("#0E5A36"))]))
    ctx.fill_preserve()
    set_color(ctx, hexrgb("#08381F"))
    ctx.set_line_width(5)
    ctx.stroke()
    _card(ctx, 100, 134, -math.radians(14), 1, small)
    _card(ctx, 156, 126, math.radians(12), 2, small)


def png(size):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    ctx.scale(size / 256.0, size / 256.0)
    draw(ctx, small=size <= 32)
    return surface


def write_all(assets_dir):
    for size in PNG_SIZES:
        path = os.path.join(ICON_DIR, "%dx%d" % (size, size), "apps", APP_ID + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        png(size).write_to_png(path)
    svg_path = os.path.join(ICON_DIR, "scalable", "apps", APP_ID + ".svg")
    os.makedirs(os.path.dirname(svg_path), exist_ok=True)
    svg = cairo.SVGSurface(svg_path, 256, 256)
    svg.restrict_to_version(cairo.SVG_VERSION_1_1)
    ctx = cairo.Context(svg)
    draw(ctx)
    svg.finish()
    png(WINDOW_ICON_SIZE).write_to_png(os.path.join(assets_dir, WINDOW_ICON))
