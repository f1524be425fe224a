"""Regenerates every bitmap, the cursor and the icons from the drawings in pictures.py.

    python3 assets/src/build.py REPO_ROOT WORK_DIR

Needs rsvg-convert. Writes assets/bitmaps/NN.bmp (both sets), assets/cursor.bmp,
assets/icon32.bmp and the icon set assets/icons/io.kel.Kel* (icons.py) under
REPO_ROOT; WORK_DIR keeps the SVG and PNG renders for looking at.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import icons as I  # noqa: E402
import pictures as P  # noqa: E402
import raster as R  # noqa: E402

WHITE, BLACK, MAGENTA = (255, 255, 255), (0, 0, 0), (255, 0, 255)
SECOND_SET = 30


def render(work, name, svg, w=None, h=None):
    src = os.path.join(work, name + ".svg")
    png = os.path.join(work, name + ".png")
    with open(src, "w") as f:
        f.write(svg)
    cmd = ["rsvg-convert"]
    if w:
        cmd += ["-w", str(w), "-h", str(h)]
    subprocess.run(cmd + [src, "-o", png], check=True)
    return R.read_png(png)


def over(fg, bg):
    """fg (RGBA rows) composited over bg (RGB rows)."""
    out = []
    for frow, brow in zip(fg, bg):
        line = []
        for (r, g, b, a), under in zip(frow, brow):
            if a == 255:
                line.append((r, g, b))
            elif a == 0:
                line.append(tuple(under[:3]))
            else:
                line.append(tuple((c * a + u * (255 - a) + 127) // 255 for c, u in zip((r, g, b), under)))
        out.append(line)
    return out


def masked(rgba):
    """Image over black plus its mask: opaque where coverage is above one half; the
    image is pure white wherever the mask is white."""
    image, mask = [], []
    for row in rgba:
        irow, mrow = [], []
        for (r, g, b, a) in row:
            if a >= 128:
                irow.append(((r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255))
                mrow.append(BLACK)
            else:
                irow.append(WHITE)
                mrow.append(WHITE)
        image.append(irow)
        mask.append(mrow)
    return image + mask


def crop(rows, x, y, w, h):
    return [list(r[x:x + w]) for r in rows[y:y + h]]


def load_mask(w, h):
    """The Load face lets the wall show through at its upper-right corner (under the
    End face's shadow) and along the top of its left edge."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            clear = (x >= w - 23 and y < 15) or (x < 5 and y < 15)
            row.append(WHITE if clear else BLACK)
        rows.append(row)
    return rows


def build_pictures(work):
    """Returns {id: (rows, kind)} for ids 2..23, in RGB, before quantising.
    kind: 'plain', 'masked' or a face name (whose wall pixels come from the skin)."""
    pics = {}
    w, h, skin = render(work, "02-skin", P.skin())
    skin = [[px[:3] for px in row] for row in skin]
    pics[2] = skin
    _, _, title = render(work, "03-title", P.title())
    pics[3] = [[px[:3] for px in row] for row in title]

    face_ids = {"start": (4, 5), "load": (6, 7), "end": (8, 9), "pause": (10, 11),
                "mirror_lr": (12, 13), "mirror_tb": (14, 15)}
    face_cover = {}
    for face, ids in face_ids.items():
        (fx, fy, fw, fh), _, _ = P.FACES[face]
        for down, fid in zip((False, True), ids):
            ow, oh, svg = P.face_overlay(face, down)
            hh = 34 if fid == 11 else oh  # the pressed Pause face carries two spare rows
            _, _, ov = render(work, "%02d-%s%s" % (fid, face, "-down" if down else ""), svg.replace(
                'height="%d" viewBox="0 0 %d %d"' % (oh, ow, oh), 'height="%d" viewBox="0 0 %d %d"' % (hh, ow, hh)))
            rows = over(ov, crop(skin, fx, fy, fw, hh))
            face_cover[fid] = [[px[3] > 0 for px in r] for r in ov]
            if face == "load":
                mask = load_mask(fw, fh)
                rows = [[WHITE if m == WHITE else px for px, m in zip(r, mr)] for r, mr in zip(rows, mask)]
                rows = rows + mask
                # the clear parts are white in the image, not wall
                face_cover[fid] = [[c or m == WHITE for c, m in zip(cr, mr)]
                                   for cr, mr in zip(face_cover[fid], mask)]
                face_cover[fid] += [[True] * fw for _ in range(fh)]
            pics[fid] = rows

    for fid, phase, width in ((16, "A", 145), (17, "B", 143)):
        _, _, s = render(work, "%02d-sleigh-%s" % (fid, phase), P.sleigh(width, phase))
        pics[fid] = masked(s)
    _, _, m = render(work, "18-moon", P.moon())
    pics[18] = [[px[:3] for px in row] for row in m]
    # shown 2, 3, 1, 3: left foot forward, passing, right foot forward, passing
    for fid, (sw, sh), pose in ((19, (129, 161), "right"), (20, (129, 166), "left"),
                                (21, (133, 164), "passing")):
        _, _, s = render(work, "%02d-santa-%s" % (fid, pose), P.santa(sw, sh, pose))
        pics[fid] = [[px[:3] for px in row] for row in s]
    _, _, b = render(work, "22-red-ball", P.ball(16, "#E02020", "#7A0808"))
    pics[22] = masked(b)
    _, _, b = render(work, "23-blue-ball", P.ball(8, "#2040E0", "#0A1870"))
    pics[23] = masked(b)
    return pics, face_cover


BIG_PALETTE = {3, 22, 23}  # the title's glows and the tiny balls get 256 entries


def quantise_base(pics, face_cover):
    """Each base-set bitmap with a palette of its own. The faces keep the wall's
    exact colours where the wall shows, so a face pasted on the wall leaves no seam."""
    out = {}
    hist = R.histogram(pics[2])
    skin_pal = R.make_palette(hist, 64, [WHITE, BLACK])
    skin_idx = R.remap(pics[2], skin_pal)
    out[2] = (skin_idx, skin_pal)
    skin_q = [[skin_pal[i] for i in row] for row in skin_idx]
    faces = {4: "start", 5: "start", 6: "load", 7: "load", 8: "end", 9: "end", 10: "pause",
             11: "pause", 12: "mirror_lr", 13: "mirror_lr", 14: "mirror_tb", 15: "mirror_tb"}
    for fid, rows in sorted(pics.items()):
        if fid == 2:
            continue
        if fid in faces:
            (fx, fy, fw, _), _, _ = P.FACES[faces[fid]]
            cover = face_cover[fid]
            wall = crop(skin_q, fx, fy, fw, len(rows))
            rows = [[px if cv else wp for px, cv, wp in zip(r, cr, wr)]
                    for r, cr, wr in zip(rows, cover, wall)]
            fixed = [WHITE, BLACK] + sorted({wp for r, cr, wr in zip(rows, cover, wall)
                                             for cv, wp in zip(cr, wr) if not cv})
            pal = R.make_palette(R.histogram(rows), max(64, len(fixed) + 8), fixed)
        else:
            size = 256 if fid in BIG_PALETTE else 64
            pal = R.make_palette(R.histogram(rows), size, [WHITE, BLACK])
        exact = {c: i for i, c in enumerate(pal)}
        if fid in BIG_PALETTE:
            pal = pal + [BLACK] * (256 - len(pal))
        out[fid] = (R.remap(rows, pal, exact), pal)
    return out


def shared_palette(pics):
    """One palette for the whole 256-colour set: white first, black last."""
    hist = {}
    for fid, rows in pics.items():
        count = sum(len(r) for r in rows)
        R.histogram(rows, weight=1.0 / count ** 0.5, into=hist)
    hist.pop(WHITE, None)
    hist.pop(BLACK, None)
    pal = R.make_palette(hist, 254, [MAGENTA, (255, 0, 0), (0, 255, 255), (255, 255, 0)])
    while len(pal) < 254:
        pal.append((128, 128, 128))
    return [WHITE] + pal + [BLACK]


def cursor(path):
    art = [line.rstrip("\n") for line in open(path) if not line.startswith("# ")]
    art = [a for a in art if a]
    assert len(art) == 32 and all(len(a) == 32 for a in art), "cursor must be 32 x 32"
    assert art[0][0] == "#", "the hot spot pixel must be drawn"
    code = {"#": 0, "o": 1, ".": 2}
    return [[code[c] for c in a] for a in art], [BLACK, WHITE, MAGENTA]


def main():
    root, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    bmp_dir = os.path.join(root, "assets", "bitmaps")
    icon_dir = os.path.join(root, "assets", "icons")
    os.makedirs(bmp_dir, exist_ok=True)
    os.makedirs(icon_dir, exist_ok=True)

    pics, face_cover = build_pictures(work)
    for fid, (idx, pal) in quantise_base(pics, face_cover).items():
        R.write_bmp8(os.path.join(bmp_dir, "%02d.bmp" % fid), len(idx[0]), len(idx), idx, pal)
    pal = shared_palette(pics)
    exact = {WHITE: 0, BLACK: 255}
    for fid, rows in sorted(pics.items()):
        idx = R.remap(rows, pal, exact)
        R.write_bmp8(os.path.join(bmp_dir, "%02d.bmp" % (fid + SECOND_SET)), len(idx[0]), len(idx), idx, pal)

    idx, cpal = cursor(os.path.join(os.path.dirname(os.path.abspath(__file__)), "cursor.txt"))
    R.write_bmp8(os.path.join(root, "assets", "cursor.bmp"), 32, 32, idx, cpal)

    for size in I.SIZES:
        svg = I.small(size) if size < 48 else I.scalable(size)
        w, h, rows = render(work, "icon-%d" % size, svg, size, size)
        R.write_png(os.path.join(icon_dir, "%s-%d.png" % (I.APP_ID, size)), w, h, rows, alpha=True)
        if size == 32:
            # the window's icon has no transparency: the corners take the sky's colour
            flat = over(rows, [[I.rgb(I.SKY_SMALL)] * w for _ in range(h)])
            ipal = R.make_palette(R.histogram(flat), 16)
            R.write_bmp8(os.path.join(root, "assets", "icon32.bmp"), w, h, R.remap(flat, ipal), ipal)
    # The browser page's icons: 192 as the set draws it, and 512 for masks.
    for size in I.WEB_SIZES:
        w, h, rows = render(work, "icon-%d" % size, I.scalable(size), size, size)
        R.write_png(os.path.join(icon_dir, "%s-%d.png" % (I.APP_ID, size)), w, h, rows, alpha=True)
    w, h, rows = render(work, "icon-maskable", I.scalable(512, maskable=True), 512, 512)
    R.write_png(os.path.join(icon_dir, "%s-maskable-512.png" % I.APP_ID), w, h, rows, alpha=True)
    for name, svg in ((I.APP_ID, I.scalable()), (I.APP_ID + "-symbolic", I.symbolic())):
        with open(os.path.join(icon_dir, name + ".svg"), "w") as f:
            f.write(svg)

if __name__ == "__main__":
    main()
