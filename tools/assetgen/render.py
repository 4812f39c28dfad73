"""A small compositor for our layout files, used only for the previews.

It follows the engine's rules where the previews depend on them: positions
are where the anchor sits in the parent's content space (y up), plain nodes
anchor at (0, 0) and widgets at (0.5, 0.5), children draw in order, nine-slice
corners keep their size. Scale and translation only (no rotation).
"""
import copy
import io
import json
import os

from PIL import Image, ImageDraw, ImageFont

from . import sheets
from .common import ASSETS_DIR, DENSITY

FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
_fonts = {}


def font(size_px):
    size_px = max(6, int(round(size_px)))
    if size_px not in _fonts:
        _fonts[size_px] = ImageFont.truetype(FONT_FILE, size_px)
    return _fonts[size_px]


class Assets:
    def __init__(self):
        key = sheets.read_texture_key()
        self.frames = {}
        for plist in ("GameScene/game.plist", "poker/poker.plist"):
            from .validate import read_plist, _nums
            data = read_plist(os.path.join(ASSETS_DIR, plist))
            tex = os.path.join(os.path.dirname(plist), data["metadata"]["textureFileName"])
            with open(os.path.join(ASSETS_DIR, tex), "rb") as f:
                img = Image.open(io.BytesIO(sheets.decode_container(f.read(), key))).convert("RGBA")
            for name, fd in data["frames"].items():
                x, y, w, h = _nums(fd["frame"])
                self.frames[name] = img.crop((x, y, x + w, y + h))
        self.files = {}

    def picture(self, ref):
        if ref is None:
            return None
        if isinstance(ref, str):
            ref = {"file": ref}
        if ref.get("kind") == "plist":
            return self.frames.get(ref["file"])
        name = ref["file"]
        if name not in self.files:
            path = name if os.path.isabs(name) else os.path.join(ASSETS_DIR, name)
            self.files[name] = Image.open(path).convert("RGBA") if os.path.exists(path) else None
        return self.files[name]

    def layout(self, name):
        with open(os.path.join(ASSETS_DIR, name), encoding="utf-8") as f:
            return json.load(f)["root"]


def find(widget, path):
    node = widget
    for step in path.split("/"):
        node = next(c for c in node.get("children", []) if c.get("name") == step)
    return node


def tint(img, color, opacity=255):
    if color in (None, [255, 255, 255]) and opacity == 255:
        return img
    r, g, b, a = img.split()
    if color and color != [255, 255, 255]:
        r = r.point(lambda v, c=color[0]: v * c // 255)
        g = g.point(lambda v, c=color[1]: v * c // 255)
        b = b.point(lambda v, c=color[2]: v * c // 255)
    if opacity != 255:
        a = a.point(lambda v: v * opacity // 255)
    return Image.merge("RGBA", (r, g, b, a))


def nine_slice(img, insets, w, h):
    """Stretches `img` to w x h pixels keeping the corners (insets in design units)."""
    x, y, cw, ch = [int(round(v * DENSITY)) for v in insets]
    W, H = img.size
    xs_src = [0, x, x + cw, W]
    ys_src = [0, y, y + ch, H]
    left, right = x, W - (x + cw)
    top, bottom = y, H - (y + ch)
    if left + right > w:
        k = w / float(left + right)
        left, right = int(left * k), w - int(left * k)
    if top + bottom > h:
        k = h / float(top + bottom)
        top, bottom = int(top * k), h - int(top * k)
    xs_dst = [0, left, w - right, w]
    ys_dst = [0, top, h - bottom, h]
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for i in range(3):
        for j in range(3):
            sw, sh = xs_src[i + 1] - xs_src[i], ys_src[j + 1] - ys_src[j]
            dw, dh = xs_dst[i + 1] - xs_dst[i], ys_dst[j + 1] - ys_dst[j]
            if sw <= 0 or sh <= 0 or dw <= 0 or dh <= 0:
                continue
            piece = img.crop((xs_src[i], ys_src[j], xs_src[i + 1], ys_src[j + 1])).resize((dw, dh), Image.BILINEAR)
            out.paste(piece, (xs_dst[i], ys_dst[j]))
    return out


def text_block(wdg):
    """The text widget's picture (pixels) and its content size in design units."""
    size = wdg.get("fontSize", 20) * DENSITY
    f = font(size)
    text = wdg.get("text", "")
    area = wdg.get("areaSize")
    lines = []
    if area:
        maxw = area[0] * DENSITY
        for para in text.split("\n"):
            cur = ""
            for ch in (para.split(" ") if " " in para and not _cjk(para) else list(para)):
                sep = " " if (" " in para and not _cjk(para)) and cur else ""
                trial = cur + sep + ch
                if f.getlength(trial) > maxw and cur:
                    lines.append(cur)
                    cur = ch
                else:
                    cur = trial
            lines.append(cur)
    else:
        lines = text.split("\n")
    asc, desc = f.getmetrics()
    lh = asc + desc
    tw = max([f.getlength(l) for l in lines] + [1])
    th = lh * len(lines)
    cw, ch = (area[0] * DENSITY, area[1] * DENSITY) if area else (tw, th)
    img = Image.new("RGBA", (max(1, int(cw)), max(1, int(ch))), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    halign, valign = wdg.get("hAlign", "left"), wdg.get("vAlign", "top")
    y0 = {"top": 0, "center": (ch - th) / 2, "bottom": ch - th}[valign]
    col = tuple(wdg.get("color", [255, 255, 255]))
    for i, line in enumerate(lines):
        lw = f.getlength(line)
        x0 = {"left": 0, "center": (cw - lw) / 2, "right": cw - lw}[halign]
        d.text((x0, y0 + i * lh), line, font=f, fill=col + (wdg.get("opacity", 255),))
    return img, (cw / DENSITY, ch / DENSITY)


def _cjk(s):
    return any(ord(c) > 0x2E80 for c in s)


class Renderer:
    def __init__(self, assets, W, H, background=(0, 0, 0, 255)):
        self.a = assets
        self.W, self.H = W, H
        self.canvas = Image.new("RGBA", (W * DENSITY, H * DENSITY), background)

    def content_picture(self, wdg):
        t = wdg["type"]
        if t in ("ImageView", "Sprite"):
            return self.a.picture(wdg.get("image"))
        if t == "Button":
            return self.a.picture(wdg.get("normal"))
        if t == "CheckBox":
            return self.a.picture(wdg.get("background"))
        return None

    def size_of(self, wdg):
        if "size" in wdg:
            return tuple(wdg["size"])
        if wdg["type"] == "Text":
            return text_block(wdg)[1]
        if wdg["type"] == "TextAtlas":
            return (len(wdg.get("text", "")) * wdg["itemWidth"] / DENSITY, wdg["itemHeight"] / DENSITY)
        pic = self.content_picture(wdg)
        if pic is not None:
            return (pic.width / DENSITY, pic.height / DENSITY)
        return (0, 0)

    def blit(self, img, x, y):
        """Pastes a pixel image whose bottom-left corner is at world (x, y)."""
        px = int(round(x * DENSITY))
        py = int(round(self.H * DENSITY - y * DENSITY - img.height))
        layer = Image.new("RGBA", self.canvas.size, (0, 0, 0, 0))
        layer.paste(img, (px, py))
        self.canvas.alpha_composite(layer)

    def draw(self, wdg, parent=(1.0, 1.0, 0.0, 0.0), clip=None):
        """parent: (sx, sy, tx, ty) mapping the parent's content space to the world."""
        if not wdg.get("visible", True):
            return
        t = wdg["type"]
        w, h = self.size_of(wdg)
        anchor = wdg.get("anchor", [0, 0] if t == "Node" else [0.5, 0.5])
        scale = wdg.get("scale", 1)
        ssx, ssy = (scale, scale) if isinstance(scale, (int, float)) else scale
        px, py = wdg.get("position", [0, 0])
        psx, psy, ptx, pty = parent
        sx, sy = psx * ssx, psy * ssy
        tx = ptx + psx * px - sx * anchor[0] * w
        ty = pty + psy * py - sy * anchor[1] * h
        mine = (sx, sy, tx, ty)
        op = wdg.get("opacity", 255)
        dw, dh = int(round(w * sx * DENSITY)), int(round(h * sy * DENSITY))
        if t == "Layout" and wdg.get("backgroundColor") and dw > 0 and dh > 0:
            col = tuple(wdg["backgroundColor"]) + (wdg.get("backgroundOpacity", 255),)
            self.blit(Image.new("RGBA", (dw, dh), col), tx, ty)
        pic = self.content_picture(wdg)
        if pic is not None and dw > 0 and dh > 0:
            nine = wdg.get("scale9")
            img = nine_slice(pic, nine["capInsets"], dw, dh) if nine else pic.resize((dw, dh), Image.LANCZOS)
            self.blit(tint(img, wdg.get("color"), op), tx, ty)
        if t == "CheckBox" and wdg.get("selected"):
            cross = self.a.picture(wdg.get("cross"))
            if cross is not None:
                self.blit(cross.resize((dw, dh), Image.LANCZOS), tx, ty)
        if t == "Text":
            img, _ = text_block(wdg)
            if sx != 1 or sy != 1:
                img = img.resize((max(1, int(img.width * sx)), max(1, int(img.height * sy))), Image.LANCZOS)
            self.blit(img, tx, ty)
        if t == "TextAtlas":
            strip = self.a.picture(wdg["charMap"])
            iw, ih = wdg["itemWidth"], wdg["itemHeight"]
            start = ord(wdg.get("startChar", "0"))
            for i, ch in enumerate(wdg.get("text", "")):
                k = ord(ch) - start
                glyph = strip.crop((k * iw, 0, (k + 1) * iw, ih))
                if sx != 1:
                    glyph = glyph.resize((int(iw * sx), int(ih * sy)), Image.LANCZOS)
                self.blit(glyph, tx + i * iw / DENSITY * sx, ty)
        kids = wdg.get("children", [])
        if t == "ListView":
            self._list(wdg, mine, w, h)
            return
        for c in sorted(kids, key=lambda c: c.get("zOrder", 0)):
            self.draw(c, mine)

    def _list(self, wdg, mine, w, h):
        sx, sy, tx, ty = mine
        sub = Renderer(self.a, self.W, self.H, (0, 0, 0, 0))
        margin = wdg.get("itemMargin", 0)
        horizontal = wdg.get("direction") == "horizontal"
        offset = 0.0
        for item in wdg.get("children", []):
            iw, ih = sub.size_of(item)
            it = copy.deepcopy(item)
            it["anchor"] = [0.5, 0.5]
            if horizontal:
                it["position"] = [offset + iw / 2, h / 2]
                offset += iw + margin
            else:
                it["position"] = [w / 2, h - offset - ih / 2]
                offset += ih + margin
            sub.draw(it, mine)
        x0 = int(round(tx * DENSITY))
        y0 = int(round(self.H * DENSITY - (ty + h * sy) * DENSITY))
        box = (max(0, x0), max(0, y0), x0 + int(w * sx * DENSITY), y0 + int(h * sy * DENSITY))
        piece = sub.canvas.crop(box)
        layer = Image.new("RGBA", self.canvas.size, (0, 0, 0, 0))
        layer.paste(piece, box[:2])
        self.canvas.alpha_composite(layer)

    def mask(self, opacity):
        self.canvas.alpha_composite(Image.new("RGBA", self.canvas.size, (0, 0, 0, opacity)))

    def picture_at(self, img, cx, cy, scale=1.0):
        """Draws a pixel picture centred at world (cx, cy), scaled."""
        if scale != 1.0:
            img = img.resize((int(round(img.width * scale)), int(round(img.height * scale))), Image.LANCZOS)
        self.blit(img, cx - img.width / DENSITY / 2, cy - img.height / DENSITY / 2)

    def image(self):
        return self.canvas.convert("RGB")
