"""Paths, units and the small drawing kit every picture module shares.

Pictures are drawn with cairo (anti-aliased vector shapes) at DENSITY pixels
per design unit; every public helper here takes design units and scales the
context once, so the modules think in the units the layouts use.
"""
import io
import json
import math
import os
import random

import cairo
import numpy as np
from PIL import Image

TOOLS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_DIR = os.path.dirname(TOOLS_DIR)
ASSETS_DIR = os.path.join(REPO_DIR, "assets")

DENSITY = 2  # pixels per design unit, for every picture of the set

FONT_SANS = "DejaVu Sans"
FONT_SERIF = "DejaVu Serif"
FONT_CJK = "WenQuanYi Micro Hei"

# Card geometry in design units: eight columns with the 60-unit landscape gap
# from x = 71 end at 1195, and the 0.88 portrait scale leaves 75 units of
# width per card on a 720-wide window.
CARD_W = 88
CARD_H = 124
CARD_R = 7


def asset_path(*parts):
    return os.path.join(ASSETS_DIR, *parts)


def ensure_dir(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def rng(name):
    """A random generator seeded from a name, so every picture is reproducible."""
    seed = 0
    for ch in name:
        seed = (seed * 131 + ord(ch)) & 0xFFFFFFFF
    return random.Random(seed)


class Canvas:
    """A cairo surface measured in design units."""

    def __init__(self, w, h, density=DENSITY):
        self.w, self.h = w, h
        self.density = density
        self.pw, self.ph = int(round(w * density)), int(round(h * density))
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.pw, self.ph)
        self.ctx = cairo.Context(self.surface)
        self.ctx.scale(density, density)
        self.ctx.set_antialias(cairo.ANTIALIAS_BEST)

    def image(self):
        """The picture as a straight-alpha RGBA PIL image."""
        self.surface.flush()
        buf = np.ndarray((self.ph, self.pw, 4), dtype=np.uint8, buffer=self.surface.get_data(),
                         strides=(self.surface.get_stride(), 4, 1)).copy()
        b, g, r, a = [buf[:, :, i].astype(np.float32) for i in range(4)]
        safe = np.where(a > 0, a, 1.0)
        out = np.zeros((self.ph, self.pw, 4), dtype=np.uint8)
        for i, ch in enumerate((r, g, b)):
            out[:, :, i] = np.clip(np.where(a > 0, ch * 255.0 / safe, 0) + 0.5, 0, 255).astype(np.uint8)
        out[:, :, 3] = a.astype(np.uint8)
        return Image.fromarray(out, "RGBA")


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def save_png(img, path):
    ensure_dir(path)
    with open(path, "wb") as f:
        f.write(png_bytes(img))


def save_jpeg(img, path, quality=86):
    ensure_dir(path)
    img.convert("RGB").save(path, "JPEG", quality=quality, optimize=True, progressive=False,
                            subsampling="4:2:0")


def write_text(path, text):
    ensure_dir(path)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def write_json(path, data):
    write_text(path, json.dumps(data, ensure_ascii=False, indent=1) + "\n")


def hexrgb(value, alpha=1.0):
    value = value.lstrip("#")
    return (int(value[0:2], 16) / 255.0, int(value[2:4], 16) / 255.0, int(value[4:6], 16) / 255.0, alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def shade(c, f):
    """Darker for f < 1, lighter towards white for f > 1."""
    if f <= 1:
        return (c[0] * f, c[1] * f, c[2] * f) + tuple(c[3:])
    t = min(1.0, f - 1.0)
    return (c[0] + (1 - c[0]) * t, c[1] + (1 - c[1]) * t, c[2] + (1 - c[2]) * t) + tuple(c[3:])


def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vgradient(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for off, col in stops:
        g.add_color_stop_rgba(off, *col) if len(col) == 4 else g.add_color_stop_rgb(off, *col)
    return g


def radial(cx, cy, r0, r1, stops):
    g = cairo.RadialGradient(cx, cy, r0, cx, cy, r1)
    for off, col in stops:
        g.add_color_stop_rgba(off, *col) if len(col) == 4 else g.add_color_stop_rgb(off, *col)
    return g


def set_color(ctx, col):
    if len(col) == 4:
        ctx.set_source_rgba(*col)
    else:
        ctx.set_source_rgb(*col)


def text_extents(ctx, text, family, size, bold=True, italic=False):
    ctx.select_font_face(family, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    return ctx.text_extents(text)


def text_path(ctx, text, cx, cy, family, size, bold=True, italic=False, sx=1.0):
    """Adds the outline of `text` centred on its ink box at (cx, cy)."""
    ext = text_extents(ctx, text, family, size, bold, italic)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(sx, 1.0)
    ctx.move_to(-ext.x_bearing - ext.width / 2, -ext.y_bearing - ext.height / 2)
    ctx.text_path(text)
    ctx.restore()
    return ext


def fit_text_path(ctx, text, cx, cy, family, max_w, max_h, bold=True, italic=False, condense_to=0.72):
    """Text as large as fits the box; long texts are condensed before shrinking."""
    ext = text_extents(ctx, text, family, 100, bold, italic)
    size = 100 * max_h / max(ext.height, 1e-6)
    width = ext.width * size / 100
    sx = 1.0
    if width > max_w:
        sx = max(condense_to, max_w / width)
        if width * sx > max_w:
            size *= max_w / (width * sx)
    text_path(ctx, text, cx, cy, family, size, bold, italic, sx)
    return size


def drop_shadow(img, radius_px, offset_px, opacity):
    """Composites a soft shadow of the picture's own alpha under it (same canvas size)."""
    from PIL import ImageFilter
    a = img.getchannel("A")
    shadow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    blurred = a.filter(ImageFilter.GaussianBlur(radius_px))
    blurred = blurred.point(lambda v: int(v * opacity))
    layer = Image.new("RGBA", img.size, (0, 0, 0, 255))
    layer.putalpha(blurred)
    shadow.paste(layer, (offset_px[0], offset_px[1]), layer)
    shadow.alpha_composite(img)
    return shadow
