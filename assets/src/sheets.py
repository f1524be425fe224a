"""Composes, from the generated bitmaps, what the game itself composes: the three
thumbnails and the start screen, blitting the way the game does (copy, and the
two-step masked draw). Writes PNGs into WORK_DIR for the docs montage.

    python3 assets/src/sheets.py REPO_ROOT WORK_DIR [BASE]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster as R  # noqa: E402


class Surface:
    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def copy(self, src, dx, dy, sx=0, sy=0, w=None, h=None):
        sw, sh, rows = src
        w = sw if w is None else w
        h = sh if h is None else h
        for y in range(h):
            for x in range(w):
                tx, ty = dx + x, dy + y
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    self.px[ty][tx] = rows[sy + y][sx + x]

    def masked(self, src, dx, dy, w, h):
        """Mask half with source AND NOT destination, then image half with XOR."""
        _, _, rows = src
        for y in range(h):
            for x in range(w):
                tx, ty = dx + x, dy + y
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    d = self.px[ty][tx]
                    m = rows[h + y][x]
                    i = rows[y][x]
                    e = tuple(mc & (~dc & 255) for mc, dc in zip(m, d))
                    self.px[ty][tx] = tuple(ic ^ ec for ic, ec in zip(i, e))

    def shrink(self, size):
        """Nearest-neighbour shrink, every k-th pixel, as a colour-on-colour stretch does."""
        k = self.w // size
        out = Surface(size, size)
        out.px = [[self.px[y * k][x * k] for x in range(size)] for y in range(size)]
        return out

    def save(self, path):
        R.write_png(path, self.w, self.h, self.px)


def main():
    root, work = sys.argv[1], sys.argv[2]
    base = int(sys.argv[3]) if len(sys.argv) > 3 else 0

    def bmp(i):
        return R.read_bmp8(os.path.join(root, "assets", "bitmaps", "%02d.bmp" % (i + base)))

    # picture 1: the moon and sleigh A
    s = Surface(256, 256)
    s.copy(bmp(18), 35, 33)
    s.masked(bmp(16), 80, 100, 145, 41)
    t1 = s.shrink(64)
    s.save(os.path.join(work, "pic1-full.png"))
    # picture 2: Santa, frame 1
    s = Surface(256, 256)
    s.copy(bmp(19), 80, 50)
    t2 = s.shrink(64)
    s.save(os.path.join(work, "pic2-full.png"))
    # picture 3: the two balls, top-left corner unscaled
    s = Surface(256, 256)
    s.masked(bmp(22), 10, 40, 16, 16)
    s.masked(bmp(23), 40, 5, 8, 8)
    t3 = Surface(64, 64)
    t3.px = [row[:64] for row in s.px[:64]]
    for name, t in (("thumb1", t1), ("thumb2", t2), ("thumb3", t3)):
        t.save(os.path.join(work, "%s.png" % name))

    # the start screen: wall, faces as start-up paints them, title on the board,
    # thumbnails in the tray slots on light yellow
    scr = Surface(380, 390)
    scr.copy(bmp(2), 0, 0)
    scr.copy(bmp(4), 266, 6, w=64, h=32)
    scr.masked(bmp(6), 267, 71, 64, 32)
    scr.copy(bmp(8), 308, 41, w=64, h=32)
    scr.copy(bmp(10), 297, 134, w=64, h=32)
    scr.copy(bmp(12), 296, 169, w=48, h=48)
    scr.copy(bmp(14), 294, 224, w=48, h=48)
    board = Surface(256, 256)
    board.copy(bmp(3), 10, 35)
    scr.copy((256, 256, board.px), 9, 12)
    for i in range(5):
        x = 10 + 68 * i + 3
        if x + 64 > 352:
            break
        slot = Surface(64, 64, (255, 255, 192))
        scr.copy((64, 64, slot.px), x, 288)
    for i, t in enumerate((t1, t2, t3)):
        scr.copy((64, 64, t.px), 10 + 68 * i + 3, 288)
    scr.save(os.path.join(work, "screen.png"))
    # and the same wall with every face pressed
    for (fid, x, y, w, h) in ((5, 266, 6, 64, 32), (9, 308, 41, 64, 32), (11, 297, 134, 64, 32),
                              (13, 296, 169, 48, 48), (15, 294, 224, 48, 48)):
        scr.copy(bmp(fid), x, y, w=w, h=h)
    scr.masked(bmp(7), 267, 71, 64, 32)
    scr.save(os.path.join(work, "screen-down.png"))


if __name__ == "__main__":
    main()
