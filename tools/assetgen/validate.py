"""Checks the generated asset set against itself and the manifest.

Run after every generation (generate_assets.py does); a fault is printed and
makes the generator exit non-zero.
"""
import io
import json
import os
import re
import subprocess
import xml.etree.ElementTree as ET

from PIL import Image

from . import sheets, tables, translations
from .common import ASSETS_DIR, DENSITY, TOOLS_DIR

WIDGET_TYPES = {"Node", "Layout", "ImageView", "Button", "Text", "TextAtlas", "ListView", "CheckBox", "Sprite"}
PICTURE_KEYS = ("image", "normal", "pressed", "disabled", "background", "cross", "backgroundImage", "charMap")
MAX_TOTAL_BYTES = 40 * 1024 * 1024


class Checker:
    def __init__(self):
        self.faults = []

    def fail(self, where, what):
        self.faults.append("%s: %s" % (where, what))

    def require(self, cond, where, what):
        if not cond:
            self.fail(where, what)
        return cond


def _plist_value(el):
    tag = el.tag
    if tag == "dict":
        out = {}
        kids = list(el)
        for k, v in zip(kids[0::2], kids[1::2]):
            out[k.text] = _plist_value(v)
        return out
    if tag == "array":
        return [_plist_value(c) for c in el]
    if tag in ("true", "false"):
        return tag == "true"
    if tag == "integer":
        return int(el.text)
    if tag == "real":
        return float(el.text)
    return el.text or ""


def read_plist(path):
    root = ET.parse(path).getroot()
    return _plist_value(root[0] if root.tag == "plist" else root)


def _nums(text):
    return [int(v) for v in re.findall(r"-?\d+", text)]


def load_sheet(chk, plist_name, key):
    path = os.path.join(ASSETS_DIR, plist_name)
    if not chk.require(os.path.exists(path), plist_name, "missing sprite sheet"):
        return {}
    data = read_plist(path)
    meta = data.get("metadata", {})
    tex_name = os.path.join(os.path.dirname(plist_name), meta.get("textureFileName", ""))
    tex_path = os.path.join(ASSETS_DIR, tex_name)
    if not chk.require(os.path.exists(tex_path), plist_name, "texture %s missing" % tex_name):
        return {}
    with open(tex_path, "rb") as f:
        raw = f.read()
    chk.require(raw[:4] == b"FCTX" and raw[5] & 1, tex_name, "not an encrypted texture container")
    try:
        png = sheets.decode_container(raw, key)
    except Exception as e:  # a wrong key shows here as a zlib error
        chk.fail(tex_name, "does not decode: %s" % e)
        return {}
    img = Image.open(io.BytesIO(png))
    W, H = _nums(meta.get("size", ""))
    chk.require(img.size == (W, H), tex_name, "texture is %s, metadata says %dx%d" % (img.size, W, H))
    frames = {}
    rects = []
    for name, fd in data.get("frames", {}).items():
        x, y, w, h = _nums(fd["frame"])
        chk.require(not fd.get("rotated", False), plist_name, "%s is rotated" % name)
        chk.require(0 <= x and 0 <= y and x + w <= W and y + h <= H and w > 0 and h > 0, plist_name,
                    "frame %s {{%d,%d},{%d,%d}} leaves the %dx%d texture" % (name, x, y, w, h, W, H))
        sw, sh = _nums(fd["sourceSize"])
        chk.require((sw, sh) == (w, h), plist_name, "%s: sourceSize differs from the frame" % name)
        chk.require(w % DENSITY == 0 and h % DENSITY == 0, plist_name,
                    "%s: %dx%d pixels is not a whole number of design units" % (name, w, h))
        frames[name] = (x, y, w, h)
        rects.append((x, y, x + w, y + h, name))
    rects.sort()
    for i, a in enumerate(rects):
        for b in rects[i + 1:]:
            if b[0] >= a[2]:
                break
            if b[1] < a[3] and a[1] < b[3]:
                chk.fail(plist_name, "frames %s and %s overlap" % (a[4], b[4]))
    return frames


def _find(widget, path):
    node = widget
    for step in path.split("/"):
        kids = [c for c in node.get("children", []) if c.get("name") == step]
        if not kids:
            return None
        node = kids[0]
    return node


def _walk(widget, path="root"):
    yield path, widget
    for i, c in enumerate(widget.get("children", [])):
        yield from _walk(c, path + "/" + (c.get("name") or "[%d]" % i))


def check_layouts(chk, manifest, frames):
    for name, wanted in manifest["layouts"].items():
        path = os.path.join(ASSETS_DIR, name)
        if not chk.require(os.path.exists(path), name, "layout missing"):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except ValueError as e:
            chk.fail(name, "not JSON: %s" % e)
            continue
        if not chk.require(data.get("version") == 1 and isinstance(data.get("root"), dict), name,
                           "needs version 1 and a root"):
            continue
        root = data["root"]
        for wpath, wdg in _walk(root):
            chk.require(wdg.get("type") in WIDGET_TYPES, name, "%s has type %r" % (wpath, wdg.get("type")))
            for key in PICTURE_KEYS:
                pic = wdg.get(key)
                if pic is None:
                    continue
                if isinstance(pic, str):
                    pic = {"file": pic}
                if pic.get("kind") == "plist":
                    chk.require(pic["file"] in frames, name, "%s: frame %s is in no sheet" % (wpath, pic["file"]))
                else:
                    chk.require(os.path.exists(os.path.join(ASSETS_DIR, pic["file"])), name,
                                "%s: picture file %s missing" % (wpath, pic["file"]))
            if "scale9" in wdg:
                pic = wdg.get("image") or wdg.get("normal")
                if pic and pic.get("kind") == "plist" and pic["file"] in frames:
                    _, _, fw, fh = frames[pic["file"]]
                    x, y, cw, ch = wdg["scale9"]["capInsets"]
                    chk.require(x >= 0 and y >= 0 and x + cw <= fw / DENSITY and y + ch <= fh / DENSITY, name,
                                "%s: cap insets leave the picture" % wpath)
            if wdg.get("type") == "TextAtlas":
                chk.require(wdg.get("itemWidth", 0) > 0 and wdg.get("itemHeight", 0) > 0, name,
                            "%s: atlas needs item sizes" % wpath)
        for want in wanted:
            found = _find(root, want["path"])
            if chk.require(found is not None, name, "no node %s" % want["path"]):
                chk.require(found.get("type") == want["type"], name, "%s is a %s, the game wants a %s" % (
                    want["path"], found.get("type"), want["type"]))


def read_csv(chk, name, min_fields, line_buffer=1024):
    path = os.path.join(ASSETS_DIR, name)
    with open(path, "rb") as f:
        raw = f.read()
    chk.require(b"\r" not in raw and b"\0" not in raw, name, "carriage return or zero byte")
    lines = raw.decode("utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = []
    for i, line in enumerate(lines[2:], start=3):
        chk.require(len(line.encode("utf-8")) < line_buffer - 1, name, "line %d longer than the loader's buffer" % i)
        fields = line.split(",")
        if chk.require(len(fields) == min_fields, name, "line %d has %d fields" % (i, len(fields))):
            rows.append(fields)
    ids = [int(r[0]) for r in rows]
    chk.require(len(ids) == len(set(ids)), name, "duplicate ids")
    return rows


def check_tables(chk, manifest, frames_by_sheet, all_frames):
    columns = tables.LANGUAGE_COLUMNS
    lang = {int(r[0]): r for r in read_csv(chk, "csv/language.csv", 2 + len(columns), tables.LINE_BUFFER)}
    slots = {int(k): v for k, v in manifest["language"]["formatSlots"].items()}
    for i in manifest["language"]["ids"]:
        if not chk.require(i in lang, "csv/language.csv", "no row %d" % i):
            continue
        for col, code in enumerate(columns, start=2):
            chk.require(lang[i][col].strip() != "", "csv/language.csv", "row %d %s is empty" % (i, code))
            forms = lang[i][col].split(translations.PLURAL_SEPARATOR)
            want_forms = translations.PLURAL_FORMS[code] if i in translations.PLURAL_IDS else 1
            chk.require(len(forms) == want_forms, "csv/language.csv",
                        "row %d %s has %d forms, not %d" % (i, code, len(forms), want_forms))
            want = slots.get(i, 0)
            for form in forms:
                chk.require(form.count("%d") == want and form.count("%") == want,
                            "csv/language.csv", "row %d %s needs %d %%d slots" % (i, code, want))
                if i == 43:
                    chk.require(len(form.encode()) < 90, "csv/language.csv", "text 43 must fit its 100-byte buffer")
    styles = manifest["styles"]
    faces = read_csv(chk, "csv/cardstyle.csv", 5)
    chk.require([int(r[0]) for r in faces] == [s["id"] for s in styles["cardstyle"]], "csv/cardstyle.csv",
                "ids differ from the manifest")
    for r in faces:
        chk.require(r[2] in all_frames, "csv/cardstyle.csv", "preview %s is in no sheet" % r[2])
        chk.require(os.path.exists(os.path.join(ASSETS_DIR, r[3])), "csv/cardstyle.csv", "layout %s" % r[3])
        chk.require(r[4] + "card_front.png" in all_frames, "csv/cardstyle.csv", "prefix %s has no frames" % r[4])
    for table, texture_kind in (("cardbackstyle", "frame"), ("desktopstyle", "file")):
        rows = read_csv(chk, "csv/%s.csv" % table, 5)
        chk.require([int(r[4]) for r in rows] == styles["unlockWins"], table, "unlock thresholds differ")
        chk.require(len(rows) >= 8, table, "fewer than 8 styles")
        for r in rows:
            sid = int(r[0])
            chk.require(0 < sid <= styles["maxBackgroundId"], table, "id %d out of range" % sid)
            if table == "desktopstyle":
                chk.require(sid != styles["customBackgroundId"], table, "id 9 means the player's photo")
                chk.require(os.path.exists(os.path.join(ASSETS_DIR, r[2])), table, "picture %s missing" % r[2])
            else:
                chk.require(r[2] in frames_by_sheet.get("poker/poker.plist", {}), table, "back %s missing" % r[2])
            chk.require(r[3] in all_frames, table, "preview %s is in no sheet" % r[3])
            chk.require(r[2] != r[3], table, "texture and preview share a settings key")


def check_media(chk, manifest):
    for pic in manifest["pictures"]:
        path = os.path.join(ASSETS_DIR, pic)
        if chk.require(os.path.exists(path), pic, "missing"):
            with Image.open(path) as img:
                chk.require(img.width % DENSITY == 0 and img.height % DENSITY == 0, pic, "odd pixel size")
    with Image.open(os.path.join(ASSETS_DIR, "card_yellow_box.png")) as img:
        chk.require(img.size[0] >= (20 + 69) * DENSITY and img.size[1] >= (20 + 98) * DENSITY,
                    "card_yellow_box.png", "too small for its cap insets")
    for snd in manifest["sounds"] + [manifest["music"]]:
        path = os.path.join(ASSETS_DIR, snd)
        if not chk.require(os.path.exists(path), snd, "missing"):
            continue
        out = subprocess.run(["soxi", "-D", path], capture_output=True, text=True)
        dur = float(out.stdout.strip() or 0)
        chk.require(dur > 0.05, snd, "too short (%.2f s)" % dur)
        if snd == manifest["music"]:
            chk.require(dur >= 30.0, snd, "the loop must last at least 30 s")
    for part in manifest["particles"]:
        path = os.path.join(ASSETS_DIR, part)
        if chk.require(os.path.exists(path), part, "missing"):
            d = read_plist(path)
            for key in ("maxParticles", "duration", "particleLifespan", "speed", "startParticleSize",
                        "textureFileName"):
                chk.require(key in d, part, "no %s" % key)
            chk.require(os.path.exists(os.path.join(os.path.dirname(path), d.get("textureFileName", ""))), part,
                        "texture missing")
    total = 0
    for base, _, files in os.walk(ASSETS_DIR):
        if os.path.relpath(base, ASSETS_DIR).startswith("previews"):
            continue
        total += sum(os.path.getsize(os.path.join(base, f)) for f in files)
    chk.require(total < MAX_TOTAL_BYTES, "assets", "%.1f MB, over the budget" % (total / 1e6))
    return total


def run():
    chk = Checker()
    with open(os.path.join(TOOLS_DIR, "asset_manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    key = sheets.read_texture_key()
    frames_by_sheet = {s: load_sheet(chk, s, key) for s in manifest["sheets"]}
    all_frames = {}
    for fr in frames_by_sheet.values():
        for n, v in fr.items():
            chk.require(n not in all_frames, "sheets", "frame %s is in both sheets" % n)
            all_frames[n] = v
    for name in manifest["frames"]:
        chk.require(name in all_frames, "frames", "the game forms %s, which no sheet holds" % name)
    check_layouts(chk, manifest, all_frames)
    check_tables(chk, manifest, frames_by_sheet, all_frames)
    total = check_media(chk, manifest)
    return chk.faults, total
