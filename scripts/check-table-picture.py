#!/usr/bin/env python3
"""Checks that a screenshot shows the dealt table that an automation `state`
answer describes: every column's cards drawn where the state puts them, over
a table that is not card-coloured between the columns.

    check-table-picture.py SCREENSHOT.png STATE.json

Only the standard library is used, so the check runs on a bare machine."""

import json
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows) with rows a list of bytes, 3 or 4 bytes
    a pixel (8-bit RGB or RGBA, not interlaced: what the program writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"unsupported PNG layout (depth {depth}, colour type {colour}, interlace {interlace})")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"bad filter type {kind} in row {y}")
        rows.append(bytes(line))
        previous = line
    return width, height, rows, bpp


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    picture, state_path = sys.argv[1], sys.argv[2]
    with open(state_path, encoding="utf-8") as f:
        state = json.load(f)
    width, height, rows, bpp = read_png(picture)

    units_w, units_h = state["window"]
    scale = width / units_w
    if abs(height / units_h - scale) > 0.02:
        sys.exit(f"{picture}: {width}x{height} px does not have the window's shape {units_w}x{units_h}")

    def light(x, y):
        # Card faces are near white; the table, its bars and its buttons are not.
        r, g, b = rows[y][x * bpp:x * bpp + 3]
        return r > 200 and g > 200 and b > 200

    def light_share(left, bottom, w, h):
        # A box in design units (origin bottom-left), sampled on a grid.
        x0, x1 = int((left + 4) * scale), int((left + w - 4) * scale)
        y0, y1 = int((units_h - bottom - h + 4) * scale), int((units_h - bottom - 4) * scale)
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x1, width - 1), min(y1, height - 1)
        if x1 <= x0 or y1 <= y0:
            return None
        points = [(x, y) for x in range(x0, x1 + 1, 3) for y in range(y0, y1 + 1, 3)]
        return sum(light(x, y) for x, y in points) / len(points)

    columns = state["move"]
    if len(columns) != 8 or sum(len(c["cards"]) for c in columns) != 52:
        sys.exit(f"{state_path}: not a dealt table of eight columns and 52 cards")
    problems = []
    for n, column in enumerate(columns, 1):
        boxes = [card["box"] for card in column["cards"]]
        left, bottom = boxes[0][0], min(b[1] for b in boxes)
        top = max(b[1] + b[3] for b in boxes)
        w = boxes[0][2]
        share = light_share(left, bottom, w, top - bottom)
        if share is None or share < 0.5:
            problems.append(f"column {n}: the cards' area is not card-coloured ({share})")
        # The table between this column and the next shows no card.
        if n < len(columns):
            gap_left = left + w
            gap = columns[n]["cards"][0]["box"][0] - gap_left
            between = light_share(gap_left, bottom, gap, top - bottom)
            if between is None or between > 0.05:
                problems.append(f"between columns {n} and {n + 1}: the table looks like a card ({between})")
    if problems:
        sys.exit(f"{picture} is not the dealt table:\n  " + "\n  ".join(problems))
    print(f"{picture}: {width}x{height} px, eight columns of cards drawn where the table holds them")


if __name__ == "__main__":
    main()
