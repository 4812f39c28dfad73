"""Style-dialog thumbnails: one picture per face style, card back and table."""
from PIL import Image, ImageDraw

from . import cards
from .common import DENSITY, Canvas, hexrgb, rounded_rect, set_color
from .compose import compose_face
from .ui import PREVIEW_H, PREVIEW_W

PW, PH = PREVIEW_W * DENSITY, PREVIEW_H * DENSITY
RADIUS = 8 * DENSITY


def _rounded(img, border=(255, 255, 255, 255)):
    img = img.convert("RGBA").resize((PW, PH), Image.LANCZOS) if img.size != (PW, PH) else img.convert("RGBA")
    mask = Image.new("L", (PW * 4, PH * 4), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, PW * 4 - 1, PH * 4 - 1), RADIUS * 4, fill=255)
    mask = mask.resize((PW, PH), Image.LANCZOS)
    out = Image.new("RGBA", (PW, PH), (0, 0, 0, 0))
    out.paste(img, (0, 0), mask)
    cv = Canvas(PREVIEW_W, PREVIEW_H)
    rounded_rect(cv.ctx, 1, 1, PREVIEW_W - 2, PREVIEW_H - 2, 7)
    set_color(cv.ctx, tuple(c / 255 for c in border[:3]) + (0.9,))
    cv.ctx.set_line_width(2)
    cv.ctx.stroke()
    out.alpha_composite(cv.image())
    return out


def face_thumb(parts, style_id, felt):
    base = felt.crop((0, felt.height - PH * 3, PW * 3, felt.height)).resize((PW, PH), Image.LANCZOS).convert("RGBA")
    hand = [(13, 2, -13, -22, 12), (12, 1, 0, 0, 0), (1, 4, 13, 22, -12)]
    for face, suit, dx, dy, ang in hand:
        card = compose_face(parts, style_id, face, suit)
        card = card.resize((int(card.width * 0.6), int(card.height * 0.6)), Image.LANCZOS)
        card = card.rotate(ang, resample=Image.BICUBIC, expand=True)
        x = PW // 2 - card.width // 2 + int(dx * DENSITY * 0.9)
        y = PH // 2 - card.height // 2 + int(dy * DENSITY * 0.55) + 6
        shadow = Image.new("RGBA", card.size, (0, 0, 0, 0))
        shadow.putalpha(card.getchannel("A").point(lambda v: v * 0.3))
        base.alpha_composite(shadow, (x + 3, y + 4)) if x + 3 >= 0 else None
        layer = Image.new("RGBA", base.size, (0, 0, 0, 0))
        layer.paste(card, (x, y), card)
        base.alpha_composite(layer)
    return _rounded(base)


def back_thumb(back):
    img = cards.back_picture(back, PREVIEW_W, PREVIEW_H)
    bg = Image.new("RGBA", img.size, (0, 0, 0, 0))
    bg.alpha_composite(img)
    return bg


def desk_thumb(picture):
    # The part the table shows in both orientations: the bottom-left corner.
    side = picture.width * 720 // 1280
    crop = picture.crop((0, picture.height - side, side * PREVIEW_W // PREVIEW_H, picture.height))
    return _rounded(crop.convert("RGBA"), border=(255, 236, 190, 255))
