"""Suit outlines. Suit numbers follow the game: 1 spades and 3 clubs (black),
2 hearts and 4 diamonds (red). Shapes live in a unit box centred on the
origin (y down) and are scaled onto the picture by the caller."""
import math

SPADE, HEART, CLUB, DIAMOND = 1, 2, 3, 4
SUITS = (SPADE, HEART, CLUB, DIAMOND)
SUIT_NAMES = {SPADE: "spades", HEART: "hearts", CLUB: "clubs", DIAMOND: "diamonds"}


def is_red(suit):
    return suit in (HEART, DIAMOND)


def _curves(ctx, start, segments):
    ctx.move_to(*start)
    for seg in segments:
        ctx.curve_to(*seg)
    ctx.close_path()


def _heart(ctx):
    _curves(ctx, (0, 0.46), [
        (-0.08, 0.34, -0.50, 0.10, -0.50, -0.16),
        (-0.50, -0.36, -0.36, -0.48, -0.24, -0.48),
        (-0.12, -0.48, -0.03, -0.40, 0, -0.28),
        (0.03, -0.40, 0.12, -0.48, 0.24, -0.48),
        (0.36, -0.48, 0.50, -0.36, 0.50, -0.16),
        (0.50, 0.10, 0.08, 0.34, 0, 0.46),
    ])


def _stem(ctx, top):
    ctx.move_to(0.035, top)
    ctx.curve_to(0.04, 0.30, 0.10, 0.43, 0.21, 0.50)
    ctx.line_to(-0.21, 0.50)
    ctx.curve_to(-0.10, 0.43, -0.04, 0.30, -0.035, top)
    ctx.close_path()


def _spade(ctx):
    _curves(ctx, (0, -0.50), [
        (0.10, -0.36, 0.50, -0.14, 0.50, 0.09),
        (0.50, 0.28, 0.37, 0.38, 0.24, 0.38),
        (0.12, 0.38, 0.04, 0.31, 0.0, 0.22),
        (-0.04, 0.31, -0.12, 0.38, -0.24, 0.38),
        (-0.37, 0.38, -0.50, 0.28, -0.50, 0.09),
        (-0.50, -0.14, -0.10, -0.36, 0, -0.50),
    ])
    _stem(ctx, 0.12)


def _club(ctx):
    r = 0.215
    for cx, cy in ((0, -0.255), (-0.255, 0.075), (0.255, 0.075)):
        ctx.new_sub_path()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.close_path()
    ctx.move_to(0, -0.12)
    ctx.line_to(0.16, 0.08)
    ctx.line_to(0, 0.2)
    ctx.line_to(-0.16, 0.08)
    ctx.close_path()
    _stem(ctx, 0.05)


def _diamond(ctx):
    _curves(ctx, (0, -0.50), [
        (0.12, -0.30, 0.25, -0.15, 0.39, 0),
        (0.25, 0.15, 0.12, 0.30, 0, 0.50),
        (-0.12, 0.30, -0.25, 0.15, -0.39, 0),
        (-0.25, -0.15, -0.12, -0.30, 0, -0.50),
    ])


_SHAPES = {SPADE: _spade, HEART: _heart, CLUB: _club, DIAMOND: _diamond}


def suit_path(ctx, suit, cx, cy, size, flip=False):
    """Adds the outline of `suit`, `size` units tall, centred at (cx, cy)."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(size, -size if flip else size)
    ctx.set_fill_rule(0)  # winding: the club's lobes overlap
    _SHAPES[suit](ctx)
    ctx.restore()
