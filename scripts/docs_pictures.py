#!/usr/bin/env python3
"""Makes every picture in docs/ from the running program.

Each picture is a fresh start of `freecell --automation --headless` on an
empty data directory (its settings preset where the picture needs them),
driven to the scene and photographed with the automation `screenshot`
command: numbered deals, window sizes in pixels, taps on the nodes the
`find` command names. The turned window needs a real X server (Xvfb) and
the offscreen test scene the engine's own demo program; both are skipped,
with a line saying so, when what they need is missing.

    scripts/docs_pictures.py --bin build/release/freecell [--demo PATH] [--out docs]
                             [--display :N] [names...]

Called by scripts/update-docs-pictures.sh, which builds the program first.
Only the standard library is used.
"""
import argparse
import json
import math
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

# The deal every table picture shows, and the one the solver cannot win.
TABLE_DEAL = 1
LOST_DEAL = 11982
# The deal won by one tap and one drag (the tests' fixed deal), bottom card first.
FIXED_DEAL = ["7s 6s 5s 4s 3s 2s As", "6h 5h 4h 3h 2h Ah Kd", "7c 6c 5c 4c 3c 2c Ac", "7d 6d 5d 4d 3d 2d Ad",
              "Ks Qs Js 10s 8s 9s", "Kh Qh Jh 10h 9h 8h", "Kc Qc Jc 10c 9c 8c", "Qd Jd 10d 9d 8d 7h"]
FACES = {"A": 1, "J": 11, "Q": 12, "K": 13}
SUITS = {"s": 1, "h": 2, "c": 3, "d": 4}
LANDSCAPE, PORTRAIT = (1280, 720), (720, 1280)


class Failed(Exception):
    pass


# --- the program --------------------------------------------------------------


class Game:
    """One run of the program in automation mode on its own data directory."""

    def __init__(self, bin_path, size, settings=None, headless=True, env=None, args=()):
        self.dir = tempfile.mkdtemp(prefix="fc-docs-")
        if settings:
            preset(self.dir, settings)
        command = [bin_path, "--automation"] + (["--headless"] if headless else []) + ["--data-dir", self.dir]
        self.proc = subprocess.Popen(command + list(args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, env=env)
        if size is not None:
            self.send(cmd="resize", width=size[0], height=size[1])
        self.advance(6)  # the splash, the hand-over and the first deal

    def send(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise Failed("the program ended during %s" % json.dumps(cmd))
        answer = json.loads(line)
        if not answer.get("ok"):
            raise Failed("%s answered %s" % (json.dumps(cmd), line.strip()))
        return answer

    def advance(self, seconds):
        return self.send(cmd="advance", seconds=seconds)

    def state(self):
        return self.send(cmd="state")

    def find(self, name, under=None):
        cmd = {"cmd": "find", "name": name}
        if under:
            cmd["under"] = under
        found = self.send(**cmd)
        if not found.get("found"):
            raise Failed("no node %s%s on screen" % (name, " under " + under if under else ""))
        return found

    def tap(self, x, y):
        return self.send(cmd="tap", x=x, y=y)

    def tap_node(self, name, under=None, advance=0.4):
        x, y, w, h = self.find(name, under)["box"]
        self.tap(x + w / 2, y + h / 2)
        self.advance(advance)

    def key(self, name, *mods):
        return self.send(cmd="key", key=name, mods=list(mods))

    def deal(self, number):
        self.send(cmd="deal", number=number)
        self.advance(2.5)

    def deal_columns(self, columns):
        self.send(cmd="deal", columns=columns)
        self.advance(2.5)

    def wait_for_verdict(self, seconds=20):
        """The solver answers on its own thread in real time."""
        end = time.time() + seconds
        while time.time() < end:
            if self.state().get("solvable") is not None:
                return
            time.sleep(0.05)
            self.advance(0.05)
        raise Failed("the solver gave no answer in %d s" % seconds)

    def shot(self, path):
        self.send(cmd="screenshot", path=os.path.abspath(path))

    def close(self):
        try:
            self.proc.stdin.write('{"cmd":"quit"}\n')
            self.proc.stdin.flush()
            self.proc.wait(timeout=20)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def preset(data_dir, values):
    """Settings the program finds at its start, in the store's own schema
    (docs/settings-store.md): bools, integers and strings by key."""
    db = sqlite3.connect(os.path.join(data_dir, "settings.sqlite"))
    db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, "
               "type INTEGER NOT NULL CHECK(type BETWEEN 1 AND 4), value) WITHOUT ROWID")
    db.execute("PRAGMA user_version = 1")
    for key, value in values.items():
        kind = 1 if isinstance(value, bool) else 2 if isinstance(value, int) else 4
        db.execute("INSERT INTO settings VALUES(?, ?, ?)", (key, kind, int(value) if kind == 1 else value))
    db.commit()
    db.close()


def fixed_columns():
    out = []
    for column in FIXED_DEAL:
        out.append([[FACES.get(card[:-1]) or int(card[:-1]), SUITS[card[-1]]] for card in column.split()])
    return out


def centre(box):
    return box[0] + box[2] / 2, box[1] + box[3] / 2


def win_fixed_deal(game):
    """The fixed deal won by a tap on the King of diamonds and a drag of the
    nine of spades onto the emptied first column; the win dialog drops in."""
    game.deal_columns(fixed_columns())
    king = game.state()["move"][1]["cards"][-1]
    game.tap(*centre(king["box"]))
    game.advance(20)
    state = game.state()
    nine = state["move"][4]["cards"][-1]
    game.send(cmd="drag", **{"from": list(centre(nine["box"])), "to": list(centre(state["move"][0]["box"])),
                             "steps": 12})
    for _ in range(200):
        if game.state()["gameState"] == 5:
            break
        game.advance(0.05)
    else:
        raise Failed("the fixed deal was not won")


def photo_bmp(path, w=960, h=600):
    """A warm, photo-like picture as a 24-bit BMP, which the program imports
    as any dropped image: a sky from gold to red over soft hills."""
    rows = []
    for y in range(h - 1, -1, -1):  # BMP rows run bottom up
        t = y / (h - 1)
        row = bytearray()
        for x in range(w):
            hill = 0.62 + 0.08 * math.sin(x / 97.0) + 0.05 * math.sin(x / 41.0 + 1.3)
            if t > hill:
                u = (t - hill) / (1 - hill)
                r, g, b = 250 - 40 * u, 190 - 120 * u, 70 - 40 * u
            else:
                u = t / hill
                shade = 0.75 + 0.25 * math.sin(x / 60.0 + t * 9)
                r, g, b = (90 + 120 * u) * shade, (60 + 70 * u) * shade, (30 + 20 * u) * shade
            row += bytes((int(max(0, min(255, b))), int(max(0, min(255, g))), int(max(0, min(255, r)))))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def drop_photo(game, workdir):
    """One photo, dropped onto the window: it becomes a photo background,
    imported on the program's own thread in real time; the floating message
    that says so is the sign it is done."""
    path = os.path.join(workdir, "sunset.bmp")
    if not os.path.exists(path):
        photo_bmp(path)
    game.send(cmd="drop", path=path)
    end = time.time() + 20
    while time.time() < end:
        time.sleep(0.02)
        game.advance(0.02)
        if game.send(cmd="find", name="tips").get("found"):
            break
    else:
        raise Failed("the dropped photo was never taken")
    game.advance(0.5)


def long_column_game():
    """A saved game under way whose first column holds 13 cards and the rest
    of the deck lies over the other seven (the store's saved-game keys)."""
    deck = [(f, s) for s in range(1, 5) for f in range(1, 14)]
    shuffled = list(deck)
    random.Random(11).shuffle(shuffled)
    columns = [[] for _ in range(8)]
    for k, card in enumerate(shuffled):
        columns[0 if k < 13 else 1 + (k - 13) % 7].append(card)
    values = {"save_game_state": 3, "save_step": 0, "save_time": 0, "save_score": 0, "game_combo": 0,
              "card_list": "", "oprate_step": "", "redo_step": "", "solver_played": False, "first_time": False,
              "clone_list": "|".join("%d,%d" % c for c in deck), "deal_number": 0}
    for i in range(4):
        values["save_down%d" % i] = ""
        values["save_help%d" % i] = ""
    for i, column in enumerate(columns):
        values["save_move%d" % i] = "|".join("%d,%d,2" % c for c in column)
    return values


# --- the pictures ---------------------------------------------------------------


def pictures(ctx):
    """name -> a function that makes it (returns False when it was skipped)."""
    out = {}

    def table(name, size, deal=TABLE_DEAL, settings=None, args=()):
        def make(path):
            g = Game(ctx.bin, size, settings, args=args)
            try:
                g.deal(deal)
                g.wait_for_verdict()
                g.shot(path)
            finally:
                g.close()
        out[name] = make

    table("table-landscape.png", LANDSCAPE)
    table("table-portrait.png", PORTRAIT)
    table("window-4x3.png", (1024, 768))
    table("window-16x10.png", (1280, 800))
    table("window-21x9.png", (2560, 1080))
    table("window-portrait-tall.png", (560, 1344))
    table("deal_11982_cannot_be_won.png", LANDSCAPE, deal=LOST_DEAL)

    def long_column(path):
        g = Game(ctx.bin, (1920, 800), long_column_game())
        try:
            g.advance(1)
            g.shot(path)
        finally:
            g.close()
    out["window-2.4x1-long-column.png"] = long_column

    def scene(name, size, steps, settings=None, deal=TABLE_DEAL, args=()):
        def make(path):
            g = Game(ctx.bin, size, settings, args=args)
            try:
                if deal is not None:
                    g.deal(deal)
                steps(g)
                g.shot(path)
            finally:
                g.close()
        out[name] = make

    for tag, size in (("landscape", LANDSCAPE), ("portrait", PORTRAIT)):
        scene("exit_dialog_%s.png" % tag, size, lambda g: (g.key("back"), g.advance(0.6)))
        scene("new_game_options_%s.png" % tag, size, lambda g: g.tap_node("start", "menu", 0.5))
        scene("settings_%s.png" % tag, size, lambda g: g.tap_node("seting", "menu", 0.5))
        figures = {"game_times": 12, "win_times": 7, "win_streak": 2, "last_win_streak": 4, "best_step": 91,
                   "best_time": 204, "best_score": 1385, "total_score": 8420, "forever_win_times": 7}
        scene("statistics_%s.png" % tag, size,
              lambda g: (g.tap_node("seting", "menu", 0.5), g.tap_node("btn_count", "Setting", 0.5)), figures)

        def won(g):
            win_fixed_deal(g)
            g.advance(0.8)
        scene("win_dialog_%s.png" % tag, size, won, deal=None)

        def unlocked(g):
            won(g)
            g.tap_node("btn_close", "GameWin", 0.6)
        scene("unlock_notice_%s.png" % tag, size, unlocked, deal=None)
    for hand, mode in (("left", 2), ("right", 3)):
        for tag, size in (("landscape", LANDSCAPE), ("portrait", (540, 960))):
            scene("prop_dialog_%s_%s.png" % (tag, hand), size, lambda g: g.tap_node("prop", "menu", 0.5),
                  {"operate_mode": mode})

    # Four wins: two backs and two backgrounds are new, the rest still locked.
    wins = {"forever_win_times": 4}
    scene("style_faces_backs.png", LANDSCAPE, lambda g: g.tap_node("theme", "menu", 0.5), wins)
    scene("style_portrait.png", PORTRAIT, lambda g: g.tap_node("theme", "menu", 0.5), wins)

    def lock_tip(g):
        g.tap_node("theme", "menu", 0.5)
        # Tab goes to the page's close button, the four faces, then the
        # backs in id order: the sixth back needs ten wins, six more. Enter
        # presses it as a tap would.
        for _ in range(1 + 4 + 6):
            g.key("tab")
        g.key("enter")
        g.advance(0.5)
    scene("style_lock_tip.png", LANDSCAPE, lock_tip, wins)

    def photos(g):
        # Dropped while the page is open, each photo rebuilds the row of
        # backgrounds at its right end, where the photos and the + are.
        g.tap_node("theme", "menu", 0.5)
        for _ in range(3):
            drop_photo(g, ctx.work)
        g.advance(8)  # the floating messages, one after another, have gone
    scene("style_backgrounds_photos.png", LANDSCAPE, photos, wins)

    def photo_table(g):
        drop_photo(g, ctx.work)
        g.advance(4)
    scene("table_photo_background.png", LANDSCAPE, photo_table)

    def keyboard_play(g):
        for _ in range(3):
            g.key("right")
        g.key("up", "shift")
        g.key("enter")
        g.key("right")
        g.key("right")
        g.advance(0.3)
    scene("keyboard-play.png", LANDSCAPE, keyboard_play)

    def dialog_focus(g):
        g.key("back")
        g.advance(0.6)
        g.key("tab")
        g.advance(0.1)
    scene("keyboard-dialog-focus.png", LANDSCAPE, dialog_focus)

    def deal_entry(g):
        g.wait_for_verdict()
        g.key("g", "ctrl")
        g.advance(0.5)
        for digit in "617":
            g.key(digit)
        g.advance(0.3)
    scene("deal_number_dialog.png", LANDSCAPE, deal_entry, deal=LOST_DEAL)

    def solver_hint(g):
        g.wait_for_verdict()
        g.key("h")
        g.advance(0.6)
    scene("hint_solver_move_617.png", LANDSCAPE, solver_hint, deal=617)

    def solved(g):
        g.wait_for_verdict()
        g.send(cmd="solve")
        for _ in range(200):
            g.advance(2)
            if "SolvedDialog" in g.state().get("dialogs", []):
                g.advance(1)
                return
        raise Failed("solve-from-here did not end in the Solved dialog")
    for tag, size in (("landscape", LANDSCAPE), ("portrait", PORTRAIT)):
        scene("solved_dialog_%s.png" % tag, size, solved)

    # The game in four of its other languages: the table, the win dialog and
    # the settings page.
    for language in ("de", "ru", "ja", "ko"):
        spoken = ("--lang", language)
        table("language_%s_table.png" % language, LANDSCAPE, deal=LOST_DEAL, args=spoken)
        scene("language_%s_win.png" % language, LANDSCAPE, won, deal=None, args=spoken)
        scene("language_%s_settings_portrait.png" % language, PORTRAIT, lambda g: g.tap_node("seting", "menu", 0.5),
              args=spoken)

    for tag, size in (("landscape", LANDSCAPE), ("portrait", PORTRAIT)):
        out["table_not_saved_%s.png" % tag] = lambda path, size=size: not_saved(ctx, size, path)
    out["settings_window_turned_portrait.png"] = lambda path: turned_window(ctx, path)
    out["offscreen-test-scene.png"] = lambda path: offscreen_scene(ctx, path)
    return out


def not_saved(ctx, size, path):
    """Another program holds the settings file's write lock while moves are
    made: the table plays on and shows its "Not saved" mark."""
    g = Game(ctx.bin, size)
    holder = None
    try:
        g.deal(TABLE_DEAL)
        g.wait_for_verdict()
        holder = sqlite3.connect(os.path.join(g.dir, "settings.sqlite"), timeout=10, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")
        for column in range(2):
            top = g.state()["move"][column]["cards"]
            if top:
                g.tap(*centre(top[-1]["box"]))
                g.advance(0.6)
        time.sleep(2.5)  # the first change waits 2 s for the lock
        g.advance(4)  # any floating message has gone; the mark stays while the lock is held
        g.shot(path)
    finally:
        if holder is not None:
            holder.execute("ROLLBACK")
            holder.close()
        g.close()


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise Failed("no free X display number")


def turned_window(ctx, path):
    """A 1280 x 720 window on a 1920 x 1200 screen without a window manager,
    after a click on "Portrait" in the settings."""
    if shutil.which("Xvfb") is None:
        print("  skipped: Xvfb is not installed", file=sys.stderr)
        return False
    display = ctx.display or free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        socket = "/tmp/.X11-unix/X" + display.lstrip(":")
        for _ in range(100):
            if os.path.exists(socket):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        g = Game(ctx.bin, None, headless=False, env=env)
        try:
            g.tap_node("seting", "menu", 0.5)
            g.tap_node("check_port", "Setting", 0.1)
            time.sleep(1.5)  # the window manager-less server turns the window at once; its event comes back
            g.advance(0.6)
            g.shot(path)
        finally:
            g.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    return True


def offscreen_scene(ctx, path):
    """The engine's own test scene, drawn by its demo program offscreen."""
    if ctx.demo is None or not os.path.exists(ctx.demo):
        print("  skipped: no engine_sdl_demo (build its target)", file=sys.stderr)
        return False
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    subprocess.run([ctx.demo, "--offscreen", "--width", "960", "--height", "540", "--screenshot",
                    os.path.abspath(path)], check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return True


class Context:
    pass


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check(ctx, todo, folder):
    """Every picture in `folder` is one this script makes, and every one it
    makes is there; then one is made, as a sign the program still answers."""
    present = sorted(f for f in os.listdir(folder) if f.endswith(".png"))
    faults = ["%s is in %s but nothing here makes it" % (n, folder) for n in present if n not in todo]
    faults += ["%s is made here but missing from %s" % (n, folder) for n in sorted(todo) if n not in present]
    sample = "settings_landscape.png"
    try:
        todo[sample](os.path.join(ctx.work, sample))
        if png_size(os.path.join(ctx.work, sample)) != LANDSCAPE:
            faults.append("%s came out as %s" % (sample, png_size(os.path.join(ctx.work, sample))))
    except (Failed, OSError) as e:
        faults.append("%s could not be made: %s" % (sample, e))
    finally:
        shutil.rmtree(ctx.work, ignore_errors=True)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the freecell program")
    parser.add_argument("--demo", help="the engine_sdl_demo program, for offscreen-test-scene.png")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "docs"))
    parser.add_argument("--display", help="the X display number Xvfb takes for the turned window (:N)")
    parser.add_argument("--check", action="store_true",
                        help="only check that every picture in the folder has its maker here and the other "
                             "way round, and that the program still makes one (into a scratch folder)")
    parser.add_argument("names", nargs="*", help="only these pictures")
    args = parser.parse_args()

    ctx = Context()
    ctx.bin = os.path.abspath(args.bin)
    ctx.demo = os.path.abspath(args.demo) if args.demo else None
    ctx.display = args.display
    ctx.work = tempfile.mkdtemp(prefix="fc-docs-work-")
    os.environ["SDL_AUDIODRIVER"] = os.environ.get("SDL_AUDIODRIVER", "dummy")
    todo = pictures(ctx)
    if args.check:
        return check(ctx, todo, args.out)
    unknown = [n for n in args.names if n not in todo]
    if unknown:
        parser.error("no picture named %s (known: %s)" % (", ".join(unknown), ", ".join(sorted(todo))))
    failed = []
    try:
        for name in sorted(todo):
            if args.names and name not in args.names:
                continue
            print(name, file=sys.stderr)
            target = os.path.join(args.out, name)
            partial = os.path.join(ctx.work, name)
            try:
                made = todo[name](partial)
                if made is not False:
                    shutil.move(partial, target)
            except (Failed, subprocess.CalledProcessError, OSError) as e:
                print("  failed: %s" % e, file=sys.stderr)
                failed.append(name)
    finally:
        shutil.rmtree(ctx.work, ignore_errors=True)
    if failed:
        print("not made: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
