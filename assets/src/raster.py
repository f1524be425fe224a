"""Pixels in and out: PNG reading and writing, 8-bit BMP writing, colour quantising.

Standard library only, so regenerating the art needs nothing from outside Debian.
Pictures are (width, height, rows) with rows a list of lists of (r, g, b) or
(r, g, b, a) tuples.
"""

import struct
import zlib


# --- PNG ------------------------------------------------------------------

def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Reads an 8-bit RGB or RGBA non-interlaced PNG (what rsvg-convert writes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, inter = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and inter == 0, (path, depth, ctype)
            ch = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * ch
    prev = bytearray(stride)
    rows = []
    for y in range(h):
        at = y * (stride + 1)
        f = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        if f == 1:
            for i in range(ch, stride):
                line[i] = (line[i] + line[i - ch]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                left = line[i - ch] if i >= ch else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                left = line[i - ch] if i >= ch else 0
                up_left = prev[i - ch] if i >= ch else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 255
        prev = line
        if ch == 4:
            rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        else:
            rows.append([tuple(line[i:i + 3]) + (255,) for i in range(0, stride, 3)])
    return w, h, rows


def write_png(path, w, h, rows, alpha=False):
    """Writes RGB (or RGBA) rows as a plain PNG with no time or text chunks, so it is reproducible."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px[:4] if alpha else px[:3])

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


# --- BMP ------------------------------------------------------------------

def write_bmp8(path, w, h, indices, palette):
    """Uncompressed 8-bit BMP, BITMAPINFOHEADER, bottom-up rows.

    indices: rows of palette indices, top row first. palette: list of (r, g, b).
    """
    assert 1 <= len(palette) <= 256
    stride = (w + 3) & ~3
    pixels = bytearray()
    for row in reversed(indices):
        assert len(row) == w
        pixels += bytes(row) + b"\0" * (stride - w)
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835,
                       len(palette), 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + pixels)


def read_bmp8(path):
    """Reads back what write_bmp8 wrote, as RGB rows."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, _, bpp, _, _, _, _, used = struct.unpack_from("<iiHHIIiiI", data, 18)
    assert bpp == 8
    used = used or 256
    pal = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i]) for i in range(used)]
    stride = (w + 3) & ~3
    rows = []
    for y in range(h):
        at = offset + (h - 1 - y) * stride
        rows.append([pal[i] for i in data[at:at + w]])
    return w, h, rows


# --- quantising -----------------------------------------------------------

def histogram(rows, weight=1.0, into=None):
    hist = {} if into is None else into
    for row in rows:
        for px in row:
            c = px[:3]
            hist[c] = hist.get(c, 0.0) + weight
    return hist


def _box(items):
    lo = [min(c[0][k] for c in items) for k in range(3)]
    hi = [max(c[0][k] for c in items) for k in range(3)]
    axis = max(range(3), key=lambda k: hi[k] - lo[k])
    spread = hi[axis] - lo[axis]
    weight = sum(c[1] for c in items)
    score = spread * spread * weight ** 0.5 if len(items) > 1 else -1.0
    return [score, axis, items]


def _median_cut(items, n):
    """items: list of (colour, weight). Returns up to n representative colours."""
    boxes = [_box(items)]
    while len(boxes) < n:
        best = max(range(len(boxes)), key=lambda i: boxes[i][0])
        if boxes[best][0] <= 0:
            break
        _, axis, box = boxes.pop(best)
        box.sort(key=lambda c: (c[0][axis], c[0]))
        total, run, cut = sum(c[1] for c in box), 0.0, 1
        for j, c in enumerate(box):
            run += c[1]
            if run >= total / 2:
                cut = min(max(j + 1, 1), len(box) - 1)
                break
        boxes += [_box(box[:cut]), _box(box[cut:])]
    return [_mean(b[2]) for b in boxes]


def _mean(box):
    total = sum(c[1] for c in box)
    return tuple(int(round(sum(c[0][k] * c[1] for c in box) / total)) for k in range(3))


def _dist(a, b):
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    # Green counts most and blue least, roughly as the eye weighs them.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db


def nearest(colour, palette):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = _dist(colour, p)
        if best_d is None or d < best_d:
            best, best_d = i, d
            if d == 0:
                break
    return best


def make_palette(hist, n, fixed=()):
    """A palette of at most n colours: the fixed ones first, then the rest chosen
    by median cut and a few rounds of k-means over the histogram."""
    fixed = list(dict.fromkeys(fixed))
    rest = [(c, w) for c, w in sorted(hist.items()) if c not in fixed]
    room = n - len(fixed)
    if len(rest) <= room:
        return fixed + [c for c, _ in rest]
    free = _median_cut(rest, room)
    for _ in range(4):
        pal = fixed + free
        sums = [[0.0, 0.0, 0.0, 0.0] for _ in pal]
        for c, w in rest:
            s = sums[nearest(c, pal)]
            s[0] += c[0] * w
            s[1] += c[1] * w
            s[2] += c[2] * w
            s[3] += w
        nf = len(fixed)
        free = [tuple(int(round(s[k] / s[3])) for k in range(3)) if s[3] else free[i]
                for i, s in enumerate(sums[nf:])]
    out = list(fixed)
    for c in free:
        if c not in out:
            out.append(c)
    return out


def remap(rows, palette, exact=None):
    """Palette indices for every pixel; exact maps colours that must land on a given index."""
    cache = dict(exact or {})
    out = []
    for row in rows:
        line = []
        for px in row:
            c = px[:3]
            i = cache.get(c)
            if i is None:
                i = cache[c] = nearest(c, palette)
            line.append(i)
        out.append(line)
    return out
