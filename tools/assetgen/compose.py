"""Puts a card face together from its parts exactly as the card node does, for
previews and for the style-dialog thumbnails."""
from PIL import Image

from .cards import CARD_H, CARD_W, style_by_id
from .common import DENSITY
from .suits import is_red


def face_part_names(style, face, suit):
    """The frame of each face-layout child, or None when the child is hidden."""
    p = style.prefix
    names = {
        "s_suit": p + "card_type_%d.png" % suit,
        "m_suit": p + "card_middle_%d.png" % suit,
        "num": p + ("red_%d.png" if is_red(suit) else "black_%d.png") % face,
        "b_suit": p + "card_type_big_%d.png" % suit,
    }
    if face >= 11 and style.people:
        names["b_suit"] = p + "people_%d_%d.png" % (suit, face)
    if style.id == 2 and face <= 10:
        names["s_suit"] = None
    return names


def part_centre(style, child):
    return {"s_suit": style.small[1], "m_suit": style.middle[1], "num": style.num[1],
            "b_suit": style.big[1]}[child]


def compose_face(parts, style_id, face, suit):
    style = style_by_id(style_id)
    img = parts[style.prefix + "card_front.png"].copy()
    for child, name in face_part_names(style, face, suit).items():
        if name is None:
            continue
        pic = parts[name]
        cx, cy = part_centre(style, child)
        x = int(round(cx * DENSITY - pic.width / 2))
        y = int(round((CARD_H - cy) * DENSITY - pic.height / 2))
        img.alpha_composite(pic, (x, y)) if x >= 0 and y >= 0 else _paste_clipped(img, pic, x, y)
    return img


def _paste_clipped(dst, src, x, y):
    layer = Image.new("RGBA", dst.size, (0, 0, 0, 0))
    layer.paste(src, (x, y))
    dst.alpha_composite(layer)


CARD_PX = (CARD_W * DENSITY, CARD_H * DENSITY)
