#!/usr/bin/python3
"""Takes the pictures of docs/ that show the game in other languages.

    tools/language_pictures.py [path/to/freecell]   # default build/release/freecell

Drives the program in automation mode, offscreen, twice per language: in a
1280 x 720 window the dealt table (deal 11982) and the win dialog of a deal
won by one tap and one drag, in a 720 x 1280 window the settings page, whose
rows all show in that shape. Writes docs/language_<language>_table.png,
_win.png and _settings_portrait.png.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs")
LANGUAGES = ["de", "ru", "ja", "ko"]

# A deal won by tapping the King of diamonds and dragging the 9 of spades to
# the empty first column (the end-to-end tests' deal): columns bottom card first.
SUITS = {"s": 1, "h": 2, "c": 3, "d": 4}
FACES = {"A": 1, "J": 11, "Q": 12, "K": 13}
WON_DEAL = ["7s 6s 5s 4s 3s 2s As", "6h 5h 4h 3h 2h Ah Kd", "7c 6c 5c 4c 3c 2c Ac", "7d 6d 5d 4d 3d 2d Ad",
            "Ks Qs Js 10s 8s 9s", "Kh Qh Jh 10h 9h 8h", "Kc Qc Jc 10c 9c 8c", "Qd Jd 10d 9d 8d 7h"]


def card(word):
    return [FACES.get(word[:-1]) or int(word[:-1]), SUITS[word[-1]]]


def centre(box):
    return [box[0] + box[2] / 2, box[1] + box[3] / 2]


class Program:
    def __init__(self, binary, language, data_dir, width, height):
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
        self.proc = subprocess.Popen(
            [binary, "--automation", "--headless", "--data-dir", data_dir, "--assets", os.path.join(ROOT, "assets"),
             "--lang", language],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        self.send(cmd="resize", width=width, height=height)

    def send(self, **command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        if not answer.get("ok"):
            raise RuntimeError("%s: %s" % (command, answer))
        return answer

    def tap(self, name):
        found = self.send(cmd="find", name=name)
        if not found.get("found"):
            raise RuntimeError("no node " + name)
        x, y = centre(found["box"])
        self.send(cmd="tap", x=x, y=y)

    def close(self):
        if self.proc.poll() is None:
            self.send(cmd="quit")
        self.proc.wait()


def shoot(program, name):
    program.send(cmd="screenshot", path=os.path.join(DOCS, name))
    print(name)


def start(binary, language, work, name, width, height):
    data = os.path.join(work, name)
    os.makedirs(data)
    program = Program(binary, language, data, width, height)
    program.send(cmd="advance", seconds=4)
    return program


def landscape(binary, language, work):
    p = start(binary, language, work, language + "_landscape", 1280, 720)
    try:
        p.send(cmd="deal", number=11982)
        p.send(cmd="advance", seconds=3)
        shoot(p, "language_%s_table.png" % language)
        p.send(cmd="deal", columns=[[card(w) for w in column.split()] for column in WON_DEAL])
        p.send(cmd="advance", seconds=2.5)
        state = p.send(cmd="state")
        x, y = centre(state["move"][1]["cards"][-1]["box"])
        p.send(cmd="tap", x=x, y=y)
        p.send(cmd="advance", seconds=20)
        state = p.send(cmd="state")
        p.send(cmd="drag", steps=12, to=centre(state["move"][0]["box"]),
               **{"from": centre(state["move"][4]["cards"][-1]["box"])})
        p.send(cmd="advance", seconds=5)
        if p.send(cmd="state")["dialogs"] != ["GameWin"]:
            raise RuntimeError("the deal was not won")
        shoot(p, "language_%s_win.png" % language)
    finally:
        p.close()


def portrait(binary, language, work):
    p = start(binary, language, work, language + "_portrait", 720, 1280)
    try:
        p.tap("seting")
        p.send(cmd="advance", seconds=1)
        shoot(p, "language_%s_settings_portrait.png" % language)
    finally:
        p.close()


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/freecell")
    if not os.access(binary, os.X_OK):
        sys.exit("no %s: build it first (scripts/run-game.sh builds it)" % binary)
    work = tempfile.mkdtemp()
    try:
        for language in LANGUAGES:
            landscape(binary, language, work)
            portrait(binary, language, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
