#!/usr/bin/env python3
"""Regenerates the screenshots and animation strips in docs/ with kel-script.

    python3 tools/make-screenshots.py [BUILD_DIR]     (default: build)

Writes docs/start-screen.png (and its doubled start-screen-hidpi.png),
docs/play-screen.png, docs/menu-screen.png, docs/clear-screen.png, docs/sleigh-strip.png, docs/santa-strip.png,
the End menu in each catalogue's language (docs/end-menu-LANG.png) and the help in Japanese and English
(docs/help-ja.png, docs/help-en.png).
Needs a built kel-script and ImageMagick's convert. The runs are seeded,
so the same code gives the same pictures.
"""

import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, sys.argv[1] if len(sys.argv) > 1 else "build")
SCRIPT = os.path.join(BUILD, "kel-script")
DOCS = os.path.join(ROOT, "docs")
GREY = "#808080"
PNG = ["-strip", "-define", "png:exclude-chunks=date,time"]

START, END, MIRROR_LR, MIRROR_TB = (298, 22), (342, 59), (316, 195), (316, 249)


def run(lines, folder):
    """Runs the commands with `folder` as the program's; returns the state lines."""
    os.makedirs(folder, exist_ok=True)
    out = subprocess.run([SCRIPT, "--dir", folder], input="\n".join(lines) + "\n", text=True,
                         capture_output=True, check=True).stdout
    return [json.loads(l) for l in out.splitlines() if l.startswith("{")]


def click(p, button=""):
    return ("click %d %d %s" % (p[0], p[1], button)).strip()


def cell(c):
    return (9 + 64 * (c % 4) + 32, 12 + 64 * (c // 4) + 32)


class Tray:
    """Scrolls the tray by track clicks until a slot is whole in view."""

    def __init__(self):
        self.value = 0

    def show(self, k, out):
        while self.value // 68 > k:
            out.append(click((30, 367)))
            self.value = max(0, self.value - 68)
        while self.value // 68 + 4 < k:
            out.append(click((325, 367)))
            self.value = min(748, self.value + 68)
        return (13 + 68 * k - self.value + 32, 320)


def place(pieces, order, tray, out):
    """Each piece of `order` from its tray slot to its own cell, upright."""
    for p in order:
        out.append(click(tray.show(pieces[p]["Slot"], out)))
        out += [click(cell(p)), click(cell(p))]
        m = pieces[p]["Mirror"]
        if m & 1:
            out.append(click(MIRROR_LR))
        if m & 2:
            out.append(click(MIRROR_TB))
        out.append("wait 300")


def convert(*args):
    subprocess.run(["convert"] + list(args), check=True)


def strip(frames, label, out, cols):
    """Frames side by side in rows of `cols`, at 2x, each under its label."""
    cells = []
    for path, text in frames:
        c = path + ".cell.png"
        convert(path, "-sample", "200%", "-background", GREY, "-fill", "white", "-font", "DejaVu-Sans",
                "-pointsize", "12", "label:" + text, "+swap", "-gravity", "west", "-append",
                "-bordercolor", GREY, "-border", "4", c)
        cells.append(c)
    rows = []
    for i in range(0, len(cells), cols):
        r = "%s.row%d.png" % (frames[0][0], i)
        convert("-background", GREY, *cells[i:i + cols], "+append", r)
        rows.append(r)
    convert("-background", GREY, "-fill", "white", "-font", "DejaVu-Sans-Bold", "-pointsize", "14",
            "label:" + label, *rows, "-gravity", "west", "-append", "-bordercolor", GREY, "-border", "8",
            *PNG, "PNG24:" + out)


def main():
    work = tempfile.mkdtemp()

    # Start, then a game: the deal is the same on every run of this seed.
    head = ["seed 7", "start", "shot " + os.path.join(DOCS, "start-screen.png"),
            click((43, 320)), "wait 1500", click(START), "wait 500"]
    pieces = run(head + ["state"], os.path.join(work, "deal"))[-1]["Pieces"]
    tray = Tray()
    game = list(head)
    place(pieces, [0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12], tray, game)
    # Wait for the moment the sleigh crosses the moon (a pass is 151 ticks
    # of 50 ms; the counter steps by 3 from 1).
    count = run(game + ["state"], os.path.join(work, "peek"))[-1]["SceneCount"][0]
    ticks = ((196 - count) // 3) % 151
    game += ["wait %d" % (50 * ticks), "shot " + os.path.join(DOCS, "play-screen.png")]
    # The End menu, the pointer over its third item; then back to the game.
    game += [click(END), "move 129 142", "move 129 122", "shot " + os.path.join(DOCS, "menu-screen.png"),
             "move 129 142", click((129, 142))]
    place(pieces, [7, 11, 13, 14, 15], tray, game)
    # The help over this game, in Japanese and in English.
    for lang, name in (("C", "help-ja.png"), ("en", "help-en.png")):
        run(["language " + lang] + game + ["key f1", "shot " + os.path.join(work, name)],
            os.path.join(work, "help-" + lang))
        convert(os.path.join(work, name), *PNG, "PNG24:" + os.path.join(DOCS, name))
    game += ["wait 400", "shot " + os.path.join(work, "clear.png"), "state"]
    st = run(game, os.path.join(work, "game"))[-1]
    assert st["Mode"] == 0 and st["ScoreRec"]["BestTimes"][0], "the game was not cleared"
    convert(os.path.join(work, "clear.png"), *PNG, "PNG24:" + os.path.join(DOCS, "clear-screen.png"))
    for name in ("start-screen.png", "play-screen.png", "menu-screen.png"):
        p = os.path.join(DOCS, name)
        convert(p, *PNG, "PNG24:" + p)
    # The doubled window shows every pixel as a 2 x 2 block (the hidpi
    # real-window test holds it to that), so its picture is the start screen
    # sampled at 200 %.
    convert(os.path.join(DOCS, "start-screen.png"), "-sample", "200%", *PNG,
            "PNG24:" + os.path.join(DOCS, "start-screen-hidpi.png"))

    # The End menu of a game just dealt in each catalogue's language, the
    # pointer on its second row.
    for lang in ("de", "en", "fr", "es", "zh_CN"):
        shot = os.path.join(work, "end-menu-%s.png" % lang)
        run(["language " + lang, "seed 3", "start", click((43, 320)), "wait 200", click(START), "wait 200",
             click(END), "move 100 102", "shot " + shot], os.path.join(work, "menu-" + lang))
        convert(shot, *PNG, "PNG24:" + os.path.join(DOCS, "end-menu-%s.png" % lang))

    # The sleigh over the moon, 12 consecutive ticks (50 ms each), cut out
    # around the sleigh so the legs, the traces and the trail can be compared.
    cmds = ["seed 7", "start", click((43, 320)), "tick animation 70"]
    for t in range(12):
        cmds += ["tick animation", "surface PicWork(0) %s/s%02d.png" % (work, t), "state"]
    states = run(cmds, os.path.join(work, "s"))
    frames = []
    for t, st in enumerate(states):
        x, y = st["SpritePos"][1][0] + 3, st["SpritePos"][1][1]
        frame = "B" if (st["SceneCount"][0] - 3) % 2 else "A"
        src = "%s/s%02d.png" % (work, t)
        convert(src, "-crop", "151x47+%d+%d" % (x - 3, y - 3), "+repage", src)
        frames.append((src, "tick %d: %s" % (t + 1, frame)))
    strip(frames, "sleigh: 12 consecutive ticks of 50 ms, 2x", os.path.join(DOCS, "sleigh-strip.png"), 4)

    # Santa: eight drawn frames in a row (one every 300 ms), cut out around
    # him, a grey line just under the boots' baseline.
    cmds = ["seed 7", "start", click((111, 320)), "tick animation %d" % (7 + 6 * 30)]
    for k in range(8):
        cmds += ["tick animation %d" % (1 if k == 0 else 6), "surface PicWork(0) %s/w%02d.png" % (work, k),
                 "state"]
    states = run(cmds, os.path.join(work, "w"))
    frames = []
    cycle = {1: 2, 2: 3, 3: 1, 0: 3}
    for k, st in enumerate(states):
        x, y = st["SpritePos"][0][0] + 5, st["SpritePos"][0][1]
        src = "%s/w%02d.png" % (work, k)
        convert(src, "-crop", "137x170+%d+%d" % (x - 2, y - 2), "+repage", "-fill", "#606060",
                "-draw", "line 0,%d 136,%d" % (160, 160), src)
        frames.append((src, "frame %d" % cycle[(st["SceneCount"][0] - 1) % 4]))
    strip(frames, "Santa: 8 drawn frames, one every 300 ms, 2x; the line lies just under the boots' baseline",
          os.path.join(DOCS, "santa-strip.png"), 4)
    print("make-screenshots: done")


if __name__ == "__main__":
    main()
