"""Sprite-sheet packing, the sheet property list and the texture container.

The container follows assets/FORMATS.md to the byte: magic "FCTX", version 1,
flags (bit 0: encrypted), two reserved bytes, the image file's size and the
payload's unpadded size (both little-endian), then a zlib stream of the PNG,
XXTEA-enciphered under the texture key when encrypted.
"""
import io
import json
import struct
import zlib

from PIL import Image

from .common import asset_path, ensure_dir, png_bytes

PADDING = 2  # pixels between frames, so bilinear sampling never bleeds


class Packed:
    def __init__(self, size, rects):
        self.size = size      # (W, H) pixels
        self.rects = rects    # name -> (x, y, w, h) pixels, y down


def _pack_width(frames, width):
    """Shelf packing: tallest first, left to right, rows top to bottom."""
    order = sorted(frames.items(), key=lambda kv: (-kv[1].height, -kv[1].width, kv[0]))
    x = y = PADDING
    shelf_h = 0
    rects = {}
    for name, img in order:
        w, h = img.width, img.height
        if w + 2 * PADDING > width:
            return None
        if x + w + PADDING > width:
            x = PADDING
            y += shelf_h + PADDING
            shelf_h = 0
        rects[name] = (x, y, w, h)
        x += w + PADDING
        shelf_h = max(shelf_h, h)
    return rects, y + shelf_h + PADDING


def pack(frames, max_size=2048):
    """Finds the smallest sheet (area, then squareness) holding every frame: a
    power-of-two width, the height trimmed to the rows the frames use. Every
    row is memory on the GPU (and on the CPU under a software renderer), and
    GLES 2 draws any height with clamped, unmipmapped textures."""
    best = None
    for wexp in range(6, 12):
        width = 1 << wexp
        if width > max_size:
            break
        res = _pack_width(frames, width)
        if res is None:
            continue
        rects, used_h = res
        height = used_h
        if height > max_size:
            continue
        key = (width * height, abs(width - height))
        if best is None or key < best[0]:
            best = (key, (width, height), rects)
    if best is None:
        raise RuntimeError("frames do not fit a %d x %d sheet" % (max_size, max_size))
    return Packed(best[1], best[2])


def compose(frames, packed):
    sheet = Image.new("RGBA", packed.size, (0, 0, 0, 0))
    for name, (x, y, w, h) in packed.rects.items():
        sheet.paste(frames[name], (x, y))
    return sheet


def _esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def plist_text(packed, texture_name):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>", "  <key>frames</key>", "  <dict>"]
    for name in sorted(packed.rects):
        x, y, w, h = packed.rects[name]
        lines += ["    <key>%s</key>" % _esc(name), "    <dict>",
                  "      <key>frame</key><string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
                  "      <key>offset</key><string>{0,0}</string>",
                  "      <key>rotated</key><false/>",
                  "      <key>sourceSize</key><string>{%d,%d}</string>" % (w, h),
                  "    </dict>"]
    lines += ["  </dict>", "  <key>metadata</key>", "  <dict>",
              "    <key>format</key><integer>2</integer>",
              "    <key>textureFileName</key><string>%s</string>" % _esc(texture_name),
              "    <key>size</key><string>{%d,%d}</string>" % packed.size,
              "  </dict>", "</dict>", "</plist>", ""]
    return "\n".join(lines)


# ---------------------------------------------------------------------------
# Texture key and container

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def read_texture_key(config_path=None):
    path = config_path or asset_path("config.json")
    with open(path, encoding="utf-8") as f:
        words = json.load(f)["textureKey"]
    if len(words) != 4:
        raise ValueError("%s: textureKey needs four words" % path)
    return [int(w, 16) & MASK for w in words]


def xxtea_encrypt(v, key):
    n = len(v)
    if n < 2:
        return v
    rounds = 6 + 52 // n
    total = 0
    z = v[n - 1]
    while rounds:
        total = (total + DELTA) & MASK
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = ((((z >> 5) ^ (y << 2)) & MASK) + (((y >> 3) ^ (z << 4)) & MASK)) & MASK
            mx ^= ((total ^ y) + (key[(p & 3) ^ e] ^ z)) & MASK
            v[p] = (v[p] + mx) & MASK
            z = v[p]
        rounds -= 1
    return v


def xxtea_decrypt(v, key):
    n = len(v)
    if n < 2:
        return v
    rounds = 6 + 52 // n
    total = (rounds * DELTA) & MASK
    y = v[0]
    while rounds:
        e = (total >> 2) & 3
        for p in range(n - 1, -1, -1):
            z = v[p - 1] if p > 0 else v[n - 1]
            mx = ((((z >> 5) ^ (y << 2)) & MASK) + (((y >> 3) ^ (z << 4)) & MASK)) & MASK
            mx ^= ((total ^ y) + (key[(p & 3) ^ e] ^ z)) & MASK
            v[p] = (v[p] - mx) & MASK
            y = v[p]
        total = (total - DELTA) & MASK
        rounds -= 1
    return v


def _padded(n):
    r = (n + 3) // 4 * 4
    return max(8, r)


def encode_container(image_file, key):
    payload = zlib.compress(image_file, 9)
    size = len(payload)
    flags = 0
    if key is not None:
        flags = 1
        data = payload + b"\0" * (_padded(size) - size)
        words = list(struct.unpack("<%dI" % (len(data) // 4), data))
        xxtea_encrypt(words, key)
        payload = struct.pack("<%dI" % len(words), *words)
    header = b"FCTX" + bytes([1, flags, 0, 0]) + struct.pack("<II", len(image_file), size)
    return header + payload


def decode_container(data, key):
    if data[:4] != b"FCTX" or data[4] != 1:
        raise ValueError("not a texture container")
    encrypted = data[5] & 1
    image_size, size = struct.unpack("<II", data[8:16])
    payload = data[16:]
    if encrypted:
        stored = payload[:_padded(size)]
        words = list(struct.unpack("<%dI" % (len(stored) // 4), stored))
        xxtea_decrypt(words, key)
        payload = struct.pack("<%dI" % len(words), *words)[:size]
    image = zlib.decompress(payload[:size])
    if len(image) != image_size:
        raise ValueError("inflated size differs from the header")
    return image


def write_sheet(frames, plist_name, key, max_size=2048):
    """Packs `frames` into `plist_name` (an asset name) and its .pvr.ccz texture."""
    packed = pack(frames, max_size)
    sheet = compose(frames, packed)
    texture = plist_name[:plist_name.rindex(".") + 1] + "pvr.ccz"
    tex_base = texture.split("/")[-1]
    ensure_dir(asset_path(plist_name))
    with open(asset_path(plist_name), "w", encoding="utf-8", newline="\n") as f:
        f.write(plist_text(packed, tex_base))
    with open(asset_path(texture), "wb") as f:
        f.write(encode_container(png_bytes(sheet), key))
    return packed, sheet
