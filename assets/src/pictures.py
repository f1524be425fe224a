"""Every picture of the game, drawn as SVG at its final pixel size.

Each function returns the text of one SVG document. Shapes that are shared between
pictures (the button plaques and their shadows on the wall, the Santa figure, the
reindeer) are built from parameters here, so the up and down faces, the three walk
frames and the two flight frames stay the same drawing in different poses.
"""

import math

FONT = "DejaVu Sans Condensed"

# Palette anchors from the art direction.
TAN, TAN_LIGHT, TAN_DARK, MORTAR = "#C8A070", "#E0BE8C", "#8C6A44", "#B4AA9A"
SNOW, SNOW_SHADE, SNOW_DEEP = "#FFFFFF", "#D8E4F0", "#A8B8CC"
NAVY = "#0A1030"
RED, RED_DARK, FUR, SKIN, BOOT, GOLD = "#D0202A", "#8A1018", "#F4F4F4", "#F0C8A0", "#2A1A10", "#E8C040"
INK = "#24140A"
WORD = "#4A2812"


def n(v):
    """Numbers for the SVG text: fixed precision, so the files never depend on float printing."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def doc(w, h, body, defs="", background=None):
    bg = '<rect width="%d" height="%d" fill="%s"/>' % (w, h, background) if background else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<defs>%s</defs>%s%s</svg>\n' % (w, h, w, h, defs, bg, body))


class Rand:
    """A tiny fixed generator, so brick colours and sparkles come out the same every run."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s / 0x7FFFFFFF


def mix(c1, c2, t):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(int(round(a[k] + (b[k] - a[k]) * t)) for k in range(3))


# --- the wall and its openings ---------------------------------------------

SKIN_W, SKIN_H = 380, 390
BOARD = (9, 12, 256, 256)
TRAY = (10, 285, 342, 71)
SCROLL = (10, 360, 342, 15)
CLOCK = (284, 112, 74, 21)

# Button faces: name -> (x, y, w, h) on the wall, and the plaque inside the face
# (x, y, w, h, corner) for the snow caps or (cx, cy, r) for the snowballs.
FACES = {
    "start": ((266, 6, 64, 32), ("cap", 2, 2, 57, 25, 9), "Start"),
    "load": ((267, 71, 64, 32), ("cap", 5, 3, 34, 25, 9), "Load"),
    "end": ((308, 41, 64, 32), ("cap", 2, 2, 57, 25, 9), "End"),
    "pause": ((297, 134, 64, 32), ("cap", 2, 2, 57, 25, 9), "Pouse"),
    "mirror_lr": ((296, 169, 48, 48), ("ball", 22.5, 22.5, 19.5), "lr"),
    "mirror_tb": ((294, 224, 48, 48), ("ball", 22.5, 22.5, 19.5), "tb"),
}
PRESS = 2  # pixels a pressed face moves down and right


def bricks(w, h, seed, pitch_x=26, pitch_y=11, bw=24, bh=9, top=-4):
    """A running-bond brick wall covering (0, 0, w, h)."""
    r = Rand(seed)
    out = ['<rect width="%d" height="%d" fill="%s"/>' % (w, h, MORTAR)]
    row = 0
    y = top
    while y < h:
        x = -((row % 2) * pitch_x // 2) - 7
        while x < w:
            t = r.next()
            base = mix(TAN, "#B88458", 0.55 * t) if t < 0.5 else mix(TAN, "#D4AE7C", 0.9 * (t - 0.5))
            light = mix(base, TAN_LIGHT, 0.75)
            dark = mix(base, TAN_DARK, 0.8)
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, y, bw, bh, base))
            out.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, y, bw - 1, light))
            out.append('<rect x="%d" y="%d" width="1" height="%d" fill="%s"/>' % (x, y, bh - 1, light))
            out.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x + 1, y + bh - 1, bw - 1, dark))
            out.append('<rect x="%d" y="%d" width="1" height="%d" fill="%s"/>' % (x + bw - 1, y + 1, bh - 1, dark))
            for _ in range(2):  # a couple of pits in the clay
                px, py = x + 2 + int(r.next() * (bw - 4)), y + 2 + int(r.next() * (bh - 4))
                out.append('<rect x="%d" y="%d" width="1" height="1" fill="%s" opacity="0.55"/>'
                           % (px, py, TAN_DARK))
            x += pitch_x
        y += pitch_y
        row += 1
    return "".join(out)


def recess(x, y, w, h, depth=3):
    """A wooden frame around an opening, lit from the top left like the bricks."""
    d = depth
    return ('<rect x="%d" y="%d" width="%d" height="%d" fill="#3A2414"/>'
            '<rect x="%d" y="%d" width="%d" height="%d" fill="#6A4426"/>'
            '<rect x="%d" y="%d" width="%d" height="1" fill="#9A6A40"/>'
            '<rect x="%d" y="%d" width="1" height="%d" fill="#9A6A40"/>'
            '<rect x="%d" y="%d" width="%d" height="1" fill="#24140A"/>'
            '<rect x="%d" y="%d" width="1" height="%d" fill="#24140A"/>'
            % (x - d - 1, y - d - 1, w + 2 * d + 2, h + 2 * d + 2,
               x - d, y - d, w + 2 * d, h + 2 * d,
               x - d, y - d, w + 2 * d - 1,
               x - d, y - d, h + 2 * d - 1,
               x - 1, y - 1, w + 1,
               x - 1, y - 1, h + 1))


def snow_ledge(x0, x1, y, depth, seed, drips=True):
    """Snow heaped on a ledge whose top is at y, with a bumpy top and a few icicles below."""
    r = Rand(seed)
    pts = ["M%s %s" % (n(x0), n(y + depth))]
    x = x0
    while x < x1:
        step = 7 + r.next() * 9
        nx = min(x + step, x1)
        top = y - 1.5 - r.next() * 2.2
        pts.append("Q%s %s %s %s" % (n((x + nx) / 2), n(top), n(nx), n(y + 0.6)))
        x = nx
    pts.append("L%s %s Z" % (n(x1), n(y + depth)))
    path = " ".join(pts)
    out = ['<path d="%s" fill="%s"/>' % (path, SNOW_SHADE),
           '<path d="%s" fill="%s" transform="translate(0 -1)"/>' % (path, SNOW),
           '<rect x="%s" y="%s" width="%s" height="1.2" fill="%s" opacity="0.8"/>'
           % (n(x0), n(y + depth - 1.2), n(x1 - x0), SNOW_DEEP)]
    if drips:
        x = x0 + 6 + r.next() * 10
        while x < x1 - 4:
            ln = 2.5 + r.next() * 5
            out.append('<path d="M%s %s L%s %s L%s %s Z" fill="#E8F2FA" stroke="%s" stroke-width="0.5"/>'
                       % (n(x - 1.6), n(y + depth - 0.5), n(x + 0.2), n(y + depth + ln),
                          n(x + 1.6), n(y + depth - 0.5), SNOW_DEEP))
            x += 9 + r.next() * 22
    return "".join(out)


def wreath(cx, cy):
    r = Rand(77)
    out = ['<path d="M%s 1 L%s %s" stroke="#8A1018" stroke-width="1.4"/>' % (n(cx), n(cx), n(cy - 12))]
    out.append('<circle cx="%s" cy="%s" r="11" fill="none" stroke="#1E4A24" stroke-width="7"/>' % (n(cx), n(cy)))
    for k in range(22):
        a = k * 2 * math.pi / 22
        rr = 10.5 + (r.next() - 0.5) * 3
        x, y = cx + rr * math.cos(a), cy + rr * math.sin(a)
        rot = math.degrees(a) + 60
        col = ["#2E7A34", "#3E9444", "#245E2A"][k % 3]
        out.append('<ellipse cx="0" cy="0" rx="4" ry="1.8" fill="%s" transform="translate(%s %s) rotate(%s)"/>'
                   % (col, n(x), n(y), n(rot)))
    for a in (200, 230, 330, 20, 60, 120):
        x, y = cx + 10 * math.cos(math.radians(a)), cy + 10 * math.sin(math.radians(a))
        out.append('<circle cx="%s" cy="%s" r="1.7" fill="#E02030"/>'
                   '<circle cx="%s" cy="%s" r="0.6" fill="#FFB0B0"/>' % (n(x), n(y), n(x - 0.5), n(y - 0.5)))
    # the bow on top
    out.append('<path d="M%s %s l-7 -4 l0 7 Z M%s %s l7 -4 l0 7 Z" fill="#D0202A" stroke="#7A0C14" stroke-width="0.6"/>'
               % (n(cx), n(cy - 11), n(cx), n(cy - 11)))
    out.append('<path d="M%s %s l-4 9 M%s %s l4 9" stroke="#D0202A" stroke-width="2"/>'
               % (n(cx - 0.5), n(cy - 10), n(cx + 0.5), n(cy - 10)))
    out.append('<circle cx="%s" cy="%s" r="2" fill="#B0101C"/>' % (n(cx), n(cy - 11)))
    return "".join(out)


def plaque_shadow(face):
    (fx, fy, fw, fh), shape, _ = FACES[face]
    if shape[0] == "cap":
        _, x, y, w, h, rx = shape
        s = '<rect x="%s" y="%s" width="%s" height="%s" rx="%s"/>' % (n(fx + x + 3), n(fy + y + 3), n(w), n(h), n(rx))
    else:
        _, cx, cy, rr = shape
        s = '<circle cx="%s" cy="%s" r="%s"/>' % (n(fx + cx + 3), n(fy + cy + 3), n(rr))
    return '<g fill="#1A0C04" opacity="0.55" filter="url(#soft)">%s</g>' % s


def clock_panel():
    x, y, w, h = CLOCK
    # a dark slate behind the clock, big enough for the text and its shadow
    return ('<rect x="%d" y="%d" width="%d" height="%d" rx="3" fill="#3A2414"/>'
            '<rect x="%d" y="%d" width="%d" height="%d" rx="2" fill="url(#slate)"/>'
            '<rect x="%d" y="%d" width="%d" height="1" fill="#000000" opacity="0.5"/>'
            % (x - 3, y - 3, w + 7, h + 5, x - 2, y - 2, w + 5, h + 3, x - 1, y - 2, w + 3))


SKIN_DEFS = ('<filter id="soft" x="-20%" y="-20%" width="140%" height="140%">'
             '<feGaussianBlur stdDeviation="1.3"/></filter>'
             '<linearGradient id="slate" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#0A1030"/><stop offset="1" stop-color="#1A2450"/></linearGradient>')


def skin():
    """Id 2: the brick wall with its openings, shadows for the six faces and the clock slate."""
    body = [bricks(SKIN_W, SKIN_H, 2024)]
    # nothing is drawn over the scroll bar's strip: the bar covers it
    body.append(recess(*BOARD))
    body.append(recess(*TRAY))
    bx, by, bw, bh = BOARD
    body.append(snow_ledge(bx - 4, bx + bw + 4, by + bh + 5, 5, 31))
    body.append(snow_ledge(0, SKIN_W, SKIN_H - 6, 7, 57, drips=False))
    body.append(clock_panel())
    for face in FACES:
        body.append(plaque_shadow(face))
    body.append(snow_ledge(bx - 5, bx + bw + 5, by - 4, 2, 13, drips=False))
    body.append(wreath(354, 23))
    # openings last, pure white and exact
    for (x, y, w, h) in (BOARD, TRAY):
        body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#FFFFFF"/>' % (x, y, w, h))
    body.append('<rect x="0.5" y="0.5" width="%d" height="%d" fill="none" stroke="#2A180C"/>'
                % (SKIN_W - 1, SKIN_H - 1))
    return doc(SKIN_W, SKIN_H, "".join(body), SKIN_DEFS)


# --- button faces -----------------------------------------------------------

def cap_path(x, y, w, h, rx, seed):
    """A rounded slab whose top edge is heaped in soft lumps, like snow on a ledge."""
    r = Rand(seed)
    d = "M%s %s " % (n(x), n(y + rx))
    d += "Q%s %s %s %s " % (n(x), n(y), n(x + rx), n(y))
    lumps = 4
    span = (w - 2 * rx) / lumps
    for i in range(lumps):
        x0 = x + rx + i * span
        d += "Q%s %s %s %s " % (n(x0 + span / 2), n(y - 1.2 - r.next() * 1.4), n(x0 + span), n(y))
    d += "Q%s %s %s %s " % (n(x + w), n(y), n(x + w), n(y + rx))
    d += "L%s %s Q%s %s %s %s " % (n(x + w), n(y + h - rx), n(x + w), n(y + h), n(x + w - rx), n(y + h))
    d += "L%s %s Q%s %s %s %s Z" % (n(x + rx), n(y + h), n(x), n(y + h), n(x), n(y + h - rx))
    return d


def snow_cap(x, y, w, h, rx, word, down):
    """A cap of snow with the word on it. Down: darker top, light below, as if pushed in."""
    top, bottom = (SNOW_SHADE, "#F4F8FC") if down else (SNOW, "#D4E0EE")
    gid = "capd" if down else "capu"
    defs = ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            % (gid, top, mix(top, bottom, 0.4), bottom))
    d = cap_path(x, y, w, h, rx, int(w * 7 + h))
    body = ['<path d="%s" fill="#5E7290" stroke="#5E7290" stroke-width="1.4" stroke-linejoin="round"/>' % d,
            '<path d="%s" fill="url(#%s)"/>' % (d, gid)]
    # icicles hanging from the lower edge
    for dx, ln in ((0.2, 3.2), (0.34, 1.8), (0.68, 2.6), (0.83, 3.6)):
        cx = x + w * dx
        body.append('<path d="M%s %s L%s %s L%s %s Z" fill="#EEF5FC" stroke="#5E7290" stroke-width="0.7" stroke-linejoin="round"/>'
                    % (n(cx - 1.6), n(y + h - 0.8), n(cx), n(y + h + ln), n(cx + 1.6), n(y + h - 0.8)))
    if down:
        body.append('<path d="M%s %s H%s" stroke="%s" stroke-width="1.6" stroke-linecap="round" opacity="0.9"/>'
                    % (n(x + rx * 0.6), n(y + 1.6), n(x + w - rx * 0.6), SNOW_DEEP))
    else:
        body.append('<path d="M%s %s H%s" stroke="%s" stroke-width="1.4" stroke-linecap="round"/>'
                    % (n(x + rx * 0.7), n(y + h - 2), n(x + w - rx * 0.7), SNOW_DEEP))
        body.append('<ellipse cx="%s" cy="%s" rx="3" ry="1.2" fill="#FFFFFF"/>' % (n(x + 6), n(y + 2.6)))
        for sx, sy in ((0.88, 0.3), (0.12, 0.62)):
            body.append(sparkle_small(x + w * sx, y + h * sy))
    tx = x + w / 2
    ty = y + h / 2 + 5
    tight = ' letter-spacing="-0.3"' if w < 40 else ""  # the narrow Load cap
    body.append('<text x="%s" y="%s" text-anchor="middle" font-family="%s" font-weight="bold" '
                'font-size="13" fill="%s"%s>%s</text>' % (n(tx), n(ty), FONT, WORD, tight, word))
    return defs, "".join(body)


def sparkle_small(x, y):
    return ('<path d="M%s %s h2 M%s %s v2" stroke="#9EC0E8" stroke-width="0.8" stroke-linecap="round"/>'
            % (n(x - 1), n(y), n(x), n(y - 1)))


def snowball(cx, cy, r, axis, down):
    gid = "ballu" if not down else "balld"
    hi, lo = ("#FFFFFF", "#B8C8DC") if not down else ("#E4ECF6", "#98AAC2")
    defs = ('<radialGradient id="%s" cx="0.38" cy="0.34" r="0.75">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>'
            % (gid, hi, mix(hi, lo, 0.35), lo))
    body = ['<circle cx="%s" cy="%s" r="%s" fill="#5A6E88"/>' % (n(cx), n(cy), n(r + 0.7)),
            '<circle cx="%s" cy="%s" r="%s" fill="url(#%s)"/>' % (n(cx), n(cy), n(r), gid)]
    # a few lumps of packed snow
    for (dx, dy, s) in ((-8, 8, 2.2), (7, 10, 1.6), (10, -4, 1.3), (-2, 14, 1.4)):
        body.append('<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.55"/>'
                    % (n(cx + dx), n(cy + dy), n(s), SNOW_DEEP))
    # the mirror line and the two arrows
    t = 7.5  # triangle size
    if axis == "lr":
        body.append('<path d="M%s %s V%s" stroke="#7A90B0" stroke-width="1" stroke-dasharray="2 1.5"/>'
                    % (n(cx), n(cy - r + 5), n(cy + r - 5)))
        tris = [(cx - 4, cy, -1, 0), (cx + 4, cy, 1, 0)]
    else:
        body.append('<path d="M%s %s H%s" stroke="#7A90B0" stroke-width="1" stroke-dasharray="2 1.5"/>'
                    % (n(cx - r + 5), n(cy), n(cx + r - 5)))
        tris = [(cx, cy - 4, 0, -1), (cx, cy + 4, 0, 1)]
    for (bx, by, ux, uy) in tris:
        # base centre at (bx, by), pointing along (ux, uy)
        px, py = -uy, ux
        tip = (bx + ux * (t + 4), by + uy * (t + 4))
        a = (bx + px * t * 0.9, by + py * t * 0.9)
        b = (bx - px * t * 0.9, by - py * t * 0.9)
        d = "M%s %s L%s %s L%s %s Z" % (n(tip[0]), n(tip[1]), n(a[0]), n(a[1]), n(b[0]), n(b[1]))
        body.append('<path d="%s" fill="#FF00FF" stroke="#7A0070" stroke-width="1.1" stroke-linejoin="round"/>' % d)
    if not down:
        body.append('<ellipse cx="%s" cy="%s" rx="4" ry="2.4" fill="#FFFFFF" transform="rotate(-35 %s %s)"/>'
                    % (n(cx - r * 0.45), n(cy - r * 0.55), n(cx - r * 0.45), n(cy - r * 0.55)))
    return defs, "".join(body)


def face_overlay(face, down):
    """The plaque of a face, in the face's own coordinates (the wall behind it comes from the skin)."""
    (fx, fy, fw, fh), shape, word = FACES[face]
    d = PRESS if down else 0
    if shape[0] == "cap":
        _, x, y, w, h, rx = shape
        defs, body = snow_cap(x + d, y + d, w, h, rx, word, down)
    else:
        _, cx, cy, r = shape
        defs, body = snowball(cx + d, cy + d, r, word, down)
    return fw, fh, doc(fw, fh, body, defs)


# --- title ------------------------------------------------------------------

def neon(path, colour, glow, width=8.0):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round" opacity="0.85" filter="url(#glow)"/>'
            '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>'
            '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>'
            '<path d="%s" fill="none" stroke="#FFFFFF" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round" opacity="0.75"/>'
            % (path, glow, n(width * 2.6), path, mix(colour, glow, 0.5), n(width), path, colour,
               n(width * 0.62), path, n(width * 0.2)))


def stroke_word(word, x, y, size):
    """Tiny neon capitals as single strokes, for the caption tag."""
    s = size / 8.0
    glyphs = {
        "P": "M0 8 V0 H3.6 Q6 0 6 2.2 Q6 4.4 3.6 4.4 H0",
        "U": "M0 0 V5.2 Q0 8 3 8 Q6 8 6 5.2 V0",
        "Z": "M0 0 H6 L0 8 H6",
        "L": "M0 0 V8 H5.6",
        "E": "M6 0 H0 V8 H6 M0 4 H4.6",
    }
    out = []
    for i, ch in enumerate(word):
        out.append('<path d="%s" transform="translate(%s %s) scale(%s)"/>' % (glyphs[ch], n(x + i * 9 * s), n(y), n(s)))
    return "".join(out)


def title():
    """Id 3: the name in neon tubes on black, with a little caption tag."""
    defs = ('<filter id="glow" x="-30%" y="-30%" width="160%" height="160%">'
            '<feGaussianBlur stdDeviation="4.5"/></filter>'
            '<filter id="glow2" x="-30%" y="-30%" width="160%" height="160%">'
            '<feGaussianBlur stdDeviation="2"/></filter>')
    body = []
    k = "M30 22 V120 M78 24 L36 70 L82 120"
    e = "M97 91 H149 A27 27 0 1 0 141 111"
    l_ = "M186 18 V104 Q186 121 203 119"
    body.append(neon(k, "#30F0FF", "#0890A8", 8.5))
    body.append(neon(e, "#FFF040", "#B87400", 8.5))
    body.append(neon(l_, "#FF40D0", "#A01080", 8.5))
    # a snowflake of thin white tubes between the letters
    flake = []
    cx, cy, r = 128, 36, 10
    for a in range(0, 180, 60):
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        flake.append("M%s %s L%s %s" % (n(cx - r * ca), n(cy - r * sa), n(cx + r * ca), n(cy + r * sa)))
        for sgn in (-1, 1):
            bx, by = cx + sgn * 0.62 * r * ca, cy + sgn * 0.62 * r * sa
            for off in (-1, 1):
                b = math.radians(a + off * 45 + (0 if sgn > 0 else 180))
                flake.append("M%s %s L%s %s" % (n(bx), n(by), n(bx + 4 * math.cos(b)), n(by + 4 * math.sin(b))))
    fl = " ".join(flake)
    body.append('<path d="%s" fill="none" stroke="#4080C0" stroke-width="5" stroke-linecap="round" filter="url(#glow2)"/>'
                '<path d="%s" fill="none" stroke="#C0F0FF" stroke-width="1.8" stroke-linecap="round"/>' % (fl, fl))
    # the caption tag: hung from the l's hook
    tx, ty, tw, th = 150, 130, 76, 20
    body.append('<path d="M203 120 Q206 126 %s %s" fill="none" stroke="#806070" stroke-width="1"/>' % (n(tx + tw - 14), n(ty)))
    body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="5" fill="none" stroke="#FF3040" stroke-width="4" '
                'opacity="0.7" filter="url(#glow2)"/>' % (tx, ty, tw, th))
    body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="5" fill="#140810" stroke="#FF6070" stroke-width="1.6"/>'
                % (tx, ty, tw, th))
    word = stroke_word("PUZZLE", tx + 13, ty + 6, 8)
    body.append('<g fill="none" stroke="#FFFFFF" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" '
                'opacity="0.5" filter="url(#glow2)">%s</g>' % word)
    body.append('<g fill="none" stroke="#F8F0FF" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round">%s</g>' % word)
    return doc(235, 157, "".join(body), defs, background="#000000")


# --- moon -------------------------------------------------------------------

def moon():
    """Id 18: a full buttery moon with soft craters, a faint halo and black corners."""
    cx, cy, r = 92.5, 94.5, 78
    defs = ('<radialGradient id="disc" cx="0.42" cy="0.4" r="0.62">'
            '<stop offset="0" stop-color="#FFF2A8"/><stop offset="0.55" stop-color="#FFE680"/>'
            '<stop offset="0.9" stop-color="#F8D45A"/><stop offset="1" stop-color="#F5C842"/></radialGradient>'
            '<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0.8" stop-color="#FFE070" stop-opacity="0.32"/>'
            '<stop offset="1" stop-color="#FFE070" stop-opacity="0"/></radialGradient>'
            '<filter id="blur" x="-50%%" y="-50%%" width="200%%" height="200%%"><feGaussianBlur stdDeviation="1.6"/></filter>'
            '<clipPath id="in"><circle cx="%s" cy="%s" r="%s"/></clipPath>' % (n(cx), n(cy), n(r)))
    body = ['<circle cx="%s" cy="%s" r="%s" fill="url(#halo)"/>' % (n(cx), n(cy), n(r + 13)),
            '<circle cx="%s" cy="%s" r="%s" fill="url(#disc)"/>' % (n(cx), n(cy), n(r))]
    craters = [(-30, -22, 17, 13), (20, -38, 10, 8), (30, 8, 21, 17), (-18, 34, 14, 10),
               (-44, 10, 8, 7), (4, -8, 6, 5), (44, -16, 7, 6), (10, 44, 9, 6), (-10, -46, 6, 4)]
    crat = []
    for (dx, dy, rx, ry) in craters:
        x, y = cx + dx, cy + dy
        crat.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#E8C060" opacity="0.75"/>' % (n(x), n(y), n(rx), n(ry)))
        crat.append('<path d="M%s %s A%s %s 0 0 0 %s %s" fill="none" stroke="#FFF6C4" stroke-width="1.6" opacity="0.8"/>'
                    % (n(x - rx * 0.8), n(y + ry * 0.5), n(rx), n(ry), n(x + rx * 0.5), n(y + ry * 0.85)))
        crat.append('<path d="M%s %s A%s %s 0 0 1 %s %s" fill="none" stroke="#D8A840" stroke-width="1.4" opacity="0.7"/>'
                    % (n(x - rx * 0.85), n(y - ry * 0.1), n(rx), n(ry), n(x + rx * 0.4), n(y - ry * 0.9)))
    body.append('<g clip-path="url(#in)"><g filter="url(#blur)">%s</g>' % "".join(crat))
    # the limb darkens a little toward the lower right, so the disc reads as a ball
    body.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#E0A830" stroke-width="10" opacity="0.35" '
                'filter="url(#blur)" transform="translate(3 3)"/></g>' % (n(cx), n(cy), n(r)))
    return doc(185, 189, "".join(body), defs, background="#000000")


# --- Santa ----------------------------------------------------------------

def limb(points, width, colour, outline=INK):
    d = "M" + " L".join("%s %s" % (n(x), n(y)) for x, y in points)
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>'
            '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>'
            % (d, outline, n(width + 2.4), d, colour, n(width)))


def leg_points(hip, thigh_deg, knee_deg, l1=19.0, l2=19.0):
    """Angles from straight down, positive swings forward (toward the left)."""
    a = math.radians(thigh_deg)
    knee = (hip[0] - l1 * math.sin(a), hip[1] + l1 * math.cos(a))
    b = math.radians(thigh_deg - knee_deg)
    ankle = (knee[0] - l2 * math.sin(b), knee[1] + l2 * math.cos(b))
    return [hip, knee, ankle]


def boot(ankle, tilt, colour="#2A1A10"):
    x, y = ankle
    return ('<g transform="translate(%s %s) rotate(%s)">'
            '<path d="M-6 -6 H7 V2 Q8 7 3 7 H-17 Q-21 7 -20 3 Q-19 -1 -8 -1 Z" fill="%s" stroke="%s" stroke-width="1.2"/>'
            '<path d="M-16 1 Q-12 -1 -7 0" fill="none" stroke="#6A5040" stroke-width="1.2" stroke-linecap="round"/>'
            '<rect x="-7" y="-8" width="15" height="4" rx="1.5" fill="%s" stroke="%s" stroke-width="1"/></g>'
            % (n(x), n(y), n(tilt), colour, INK, FUR, "#9AA8B8"))


def arm(shoulder, upper_deg, fore_deg, colour, l1=17.0, l2=15.0):
    a = math.radians(upper_deg)
    elbow = (shoulder[0] - l1 * math.sin(a), shoulder[1] + l1 * math.cos(a))
    b = math.radians(upper_deg + fore_deg)
    wrist = (elbow[0] - l2 * math.sin(b), elbow[1] + l2 * math.cos(b))
    out = limb([shoulder, elbow, wrist], 12, colour)
    # fur cuff and mitten
    out += ('<circle cx="%s" cy="%s" r="5.6" fill="#1E3A1E" stroke="%s" stroke-width="1.2"/>'
            % (n(wrist[0] - 3 * math.sin(b)), n(wrist[1] + 3 * math.cos(b)), INK))
    out += ('<circle cx="%s" cy="%s" r="1.6" fill="#4A7A4A"/>'
            % (n(wrist[0] - 4 * math.sin(b) - 1.5), n(wrist[1] + 4 * math.cos(b) - 1.5)))
    out += ('<g transform="translate(%s %s) rotate(%s)"><rect x="-7.2" y="-3" width="14.4" height="5.6" rx="2.6" '
            'fill="%s" stroke="#9AA8B8" stroke-width="1"/></g>'
            % (n(wrist[0]), n(wrist[1] - 1), n(-math.degrees(b)), FUR))
    return out


SANTA_DEFS = ('<linearGradient id="coat" x1="0" y1="0" x2="1" y2="0.3">'
              '<stop offset="0" stop-color="#E8383E"/><stop offset="0.55" stop-color="#D0202A"/>'
              '<stop offset="1" stop-color="#8A1018"/></linearGradient>'
              '<linearGradient id="sack" x1="0" y1="0" x2="1" y2="1">'
              '<stop offset="0" stop-color="#B07A44"/><stop offset="1" stop-color="#6A4424"/></linearGradient>'
              '<radialGradient id="cheek" cx="0.5" cy="0.5" r="0.5">'
              '<stop offset="0" stop-color="#F08080" stop-opacity="0.9"/>'
              '<stop offset="1" stop-color="#F08080" stop-opacity="0"/></radialGradient>')

BASE = 157  # the soles of the planted boots, in every frame


BOB = 2.0  # pixels the body sinks at contact
STRIDE = math.degrees(math.acos((38.0 - BOB) / 38.0))  # the lean of each straight leg then, about 18 degrees


def santa(w, h, pose):
    """One walk frame, facing left. pose: 'passing' (legs together under the
    body, the highest point), 'left' or 'right' (that foot forward, both
    heels down, the body 2 pixels lower). Left is the near leg."""
    if pose == "passing":
        near_leg, far_leg = (0, 0), (14, 40)  # far foot lifted, passing the planted one
        near_arm = (4, -16)
        lift = 0
    elif pose == "left":  # near leg forward, near arm back
        near_leg, far_leg = (STRIDE, 0), (-STRIDE, 0)
        near_arm = (-24, -28)
        lift = 1
    else:  # right: far leg forward, near arm forward
        near_leg, far_leg = (-STRIDE, 0), (STRIDE, 0)
        near_arm = (26, -48)
        lift = 1
    # hip height so the planted boots sit on the baseline: spread legs reach less low
    ankle_drop = 38.0 * math.cos(math.radians(STRIDE)) if lift else 38.0
    hip_y = BASE - 7 - ankle_drop
    bob = hip_y - (BASE - 7 - 38.0)  # 0 when passing, 2 pixels lower in contact
    hx_near, hx_far = 62, 70

    def up(v):
        return v + bob

    body = []
    # sack over the far shoulder, behind everything
    body.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z" '
                'fill="url(#sack)" stroke="%s" stroke-width="1.4"/>'
                % (n(80), n(up(54)), n(104), n(up(34)), n(118), n(up(52)),
                   n(128), n(up(78)), n(118), n(up(104)),
                   n(100), n(up(116)), n(86), n(up(98)),
                   n(78), n(up(80)), n(80), n(up(54)), INK))
    body.append('<path d="M%s %s q8 6 16 -2" fill="none" stroke="#5A381C" stroke-width="1.4" opacity="0.8"/>'
                '<path d="M%s %s q6 10 2 22" fill="none" stroke="#5A381C" stroke-width="1.2" opacity="0.6"/>'
                % (n(96), n(up(48)), n(110), n(up(62))))
    # far leg (shadowed), then near leg
    far = leg_points((hx_far, hip_y), far_leg[0], far_leg[1])
    body.append(limb(far, 15, "#7E121A"))
    body.append(boot(far[2], -6 if pose == "passing" else 0, "#1A0F08"))  # heel up, toe down
    near = leg_points((hx_near, hip_y), near_leg[0], near_leg[1])
    body.append(limb(near, 15, "#D02430"))
    body.append(boot(near[2], 0))
    # the coat: round belly forward (to the left), straight back
    coat = ("M%s %s Q%s %s %s %s Q%s %s %s %s L%s %s Q%s %s %s %s Q%s %s %s %s Z"
            % (n(44), n(up(60)), n(22), n(up(76)), n(26), n(up(102)),
               n(28), n(up(120)), n(40), n(up(124)),
               n(90), n(up(124)), n(96), n(up(106)), n(92), n(up(80)),
               n(88), n(up(58)), n(44), n(up(60))))
    body.append('<path d="%s" fill="url(#coat)" stroke="%s" stroke-width="1.5"/>' % (coat, INK))
    body.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="#F06060" stroke-width="3" stroke-linecap="round" opacity="0.7"/>'
                % (n(32), n(up(84)), n(30), n(up(96)), n(34), n(up(108))))
    # fur hem
    hem = "M%s %s " % (n(26), n(up(118)))
    for i in range(9):
        x0 = 26 + i * 7.4
        hem += "q3.7 -3 7.4 0 "
    hem += "L%s %s Q%s %s %s %s Z" % (n(93), n(up(126)), n(60), n(up(130)), n(27), n(up(126)))
    body.append('<path d="%s" fill="%s" stroke="#8A98AA" stroke-width="1.2"/>' % (hem, FUR))
    body.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="#C8D4E0" stroke-width="2" opacity="0.8"/>'
                % (n(30), n(up(125)), n(60), n(up(128)), n(90), n(up(124))))
    # belt and buckle
    body.append('<path d="M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" fill="%s" stroke="%s" stroke-width="1"/>'
                % (n(23), n(up(98)), n(58), n(up(103)), n(95), n(up(96)),
                   n(95), n(up(105)), n(58), n(up(112)), n(25), n(up(107)), BOOT, INK))
    body.append('<rect x="%s" y="%s" width="12" height="11" rx="1.5" fill="none" stroke="%s" stroke-width="2.6"/>'
                % (n(30), n(up(98.5)), GOLD))
    body.append('<rect x="%s" y="%s" width="3" height="1.4" fill="#FFF0A0"/>' % (n(31), n(up(98.5))))
    # far arm holding the sack's neck on the shoulder
    body.append('<path d="M%s %s q6 -5 12 -2" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
                '<path d="M%s %s q6 -5 12 -2" fill="none" stroke="#E8C040" stroke-width="2" stroke-linecap="round"/>'
                % (n(82), n(up(58)), INK, n(82), n(up(58))))
    # head
    hx, hy = 50, up(42)
    body.append('<circle cx="%s" cy="%s" r="15" fill="%s" stroke="%s" stroke-width="1.3"/>' % (n(hx), n(hy), SKIN, INK))
    body.append('<circle cx="%s" cy="%s" r="5" fill="url(#cheek)"/>' % (n(hx - 4), n(hy + 5)))
    # beard: a big white cloud from the cheek down over the chest
    beard = ("M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z"
             % (n(hx + 12), n(hy + 2), n(hx + 16), n(hy + 22), n(hx + 6), n(hy + 34),
                n(hx - 2), n(hy + 42), n(hx - 12), n(hy + 38),
                n(hx - 24), n(hy + 32), n(hx - 22), n(hy + 18),
                n(hx - 26), n(hy + 10), n(hx - 18), n(hy + 6),
                n(hx - 8), n(hy + 12), n(hx + 2), n(hy + 8),
                n(hx + 6), n(hy + 2), n(hx + 12), n(hy + 2)))
    body.append('<path d="%s" fill="%s" stroke="#8A98AA" stroke-width="1.2"/>' % (beard, FUR))
    body.append('<path d="M%s %s q3 8 -2 16 M%s %s q2 6 -3 12" fill="none" stroke="#C8D4E0" stroke-width="1.4" stroke-linecap="round"/>'
                % (n(hx - 4), n(hy + 16), n(hx - 14), n(hy + 18)))
    # nose, moustache, eye and brow
    body.append('<ellipse cx="%s" cy="%s" rx="5" ry="4.2" fill="#F0A088" stroke="%s" stroke-width="1"/>'
                % (n(hx - 14), n(hy + 3), INK))
    body.append('<ellipse cx="%s" cy="%s" rx="1.6" ry="1.1" fill="#FFE0D0"/>' % (n(hx - 15.5), n(hy + 1.6)))
    body.append('<path d="M%s %s q-6 -3 -10 2 q4 4 10 1 q7 3 11 -2 q-5 -4 -11 -1 Z" fill="%s" stroke="#8A98AA" stroke-width="1"/>'
                % (n(hx - 10), n(hy + 8), FUR))
    body.append('<ellipse cx="%s" cy="%s" rx="1.7" ry="2.3" fill="#1A1008"/>' % (n(hx - 7), n(hy - 3)))
    body.append('<path d="M%s %s q5 -4 9 0" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>'
                % (n(hx - 11), n(hy - 7.5), FUR))
    # hat: a red cone flopping back to a pompom, over a fur brim
    body.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z" fill="%s" stroke="%s" stroke-width="1.4"/>'
                % (n(hx - 14), n(hy - 9), n(hx - 6), n(hy - 34), n(hx + 22), n(hy - 28),
                   n(hx + 42), n(hy - 22), n(hx + 46), n(hy - 4),
                   n(hx + 28), n(hy - 14), n(hx + 16), n(hy - 9), RED, INK))
    body.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="#F05058" stroke-width="2.4" stroke-linecap="round" opacity="0.8"/>'
                % (n(hx - 6), n(hy - 16), n(hx + 4), n(hy - 28), n(hx + 18), n(hy - 26)))
    body.append('<circle cx="%s" cy="%s" r="7" fill="%s" stroke="#8A98AA" stroke-width="1.2"/>' % (n(hx + 46), n(hy - 2), FUR))
    body.append('<rect x="%s" y="%s" width="36" height="9" rx="4.5" fill="%s" stroke="#8A98AA" stroke-width="1.2" '
                'transform="rotate(8 %s %s)"/>' % (n(hx - 18), n(hy - 14), FUR, n(hx), n(hy - 10)))
    # near arm swinging in front
    body.append(arm((62, up(66)), near_arm[0], near_arm[1], "#D42430"))
    return doc(w, h, "".join(body), SANTA_DEFS, background="#000000")


# --- sleigh -----------------------------------------------------------------

def reindeer(x, y, phase, lead):
    """One reindeer facing left, body centre at (x, y). phase 'A' stretched, 'B' tucked."""
    body_c, belly, outline = "#8A5A34", "#C89A6A", "#1E0E04"
    out = []
    # Two phases of one gallop stride, a few pixels apart, so 20 frames a
    # second read as fast legs rather than a flutter: A reaching out, B
    # gathering in.
    if phase == "A":
        legs = [((x - 8, y + 3), (x - 15, y + 8), (x - 20, y + 9)),   # front legs reach forward
                ((x - 6, y + 3), (x - 12, y + 9), (x - 17, y + 10)),
                ((x + 8, y + 3), (x + 14, y + 8), (x + 20, y + 10)),  # hind legs push back
                ((x + 10, y + 3), (x + 17, y + 7), (x + 22, y + 8))]
    else:
        legs = [((x - 8, y + 3), (x - 13, y + 9), (x - 15, y + 12)),  # front legs fold in
                ((x - 6, y + 3), (x - 10, y + 9), (x - 12, y + 11)),
                ((x + 8, y + 3), (x + 12, y + 9), (x + 16, y + 12)),  # hind legs swing under
                ((x + 10, y + 3), (x + 14, y + 8), (x + 19, y + 10))]
    for i, (a, b, c) in enumerate(legs):
        col = "#5A3A20" if i % 2 else body_c
        d = "M%s %s L%s %s L%s %s" % (n(a[0]), n(a[1]), n(b[0]), n(b[1]), n(c[0]), n(c[1]))
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="3.4" stroke-linecap="round" stroke-linejoin="round"/>'
                   '<path d="%s" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>'
                   % (d, outline, d, col))
        out.append('<circle cx="%s" cy="%s" r="1.3" fill="#1A1008"/>' % (n(c[0]), n(c[1])))
    # body, neck and head
    out.append('<ellipse cx="%s" cy="%s" rx="13" ry="5.6" fill="%s" stroke="%s" stroke-width="1.1" transform="rotate(-6 %s %s)"/>'
               % (n(x), n(y), body_c, outline, n(x), n(y)))
    out.append('<ellipse cx="%s" cy="%s" rx="8" ry="2" fill="%s" opacity="0.8"/>' % (n(x - 1), n(y + 3), belly))
    out.append('<path d="M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" fill="%s" stroke="%s" stroke-width="1.1"/>'
               % (n(x - 9), n(y - 3), n(x - 12), n(y - 9), n(x - 15), n(y - 12),
                  n(x - 10), n(y - 14), n(x - 7), n(y - 8), n(x - 4), n(y - 4), body_c, outline))
    out.append('<ellipse cx="%s" cy="%s" rx="5.4" ry="3.2" fill="%s" stroke="%s" stroke-width="1.1" transform="rotate(-18 %s %s)"/>'
               % (n(x - 17), n(y - 13), body_c, outline, n(x - 17), n(y - 13)))
    out.append('<circle cx="%s" cy="%s" r="0.9" fill="#000000"/>' % (n(x - 17), n(y - 14.5)))
    # antlers
    ant = ("M%s %s q-1 -6 3 -9 M%s %s q-3 -1 -4 -4 M%s %s q2 -5 7 -6 M%s %s q1 -3 -1 -5"
           % (n(x - 14), n(y - 15.5), n(x - 13.2), n(y - 20.5), n(x - 13), n(y - 15.5), n(x - 9.6), n(y - 19)))
    out.append('<path d="%s" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>'
               '<path d="%s" fill="none" stroke="#E0C490" stroke-width="1.3" stroke-linecap="round"/>' % (ant, outline, ant))
    out.append('<path d="M%s %s l-3 -2 l1.5 3 Z" fill="%s" stroke="%s" stroke-width="0.6"/>'
               % (n(x - 13.5), n(y - 13), belly, outline))
    nose = "#FF2A2A" if lead else "#2A1408"
    out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(x - 22.2), n(y - 11.6), "2.2" if lead else "1.3", nose))
    if lead:
        out.append('<circle cx="%s" cy="%s" r="4.5" fill="#FF4040" opacity="0.3"/>' % (n(x - 22.2), n(y - 11.6)))
    # tail and harness
    out.append('<path d="M%s %s q4 -3 6 -1 q-2 3 -6 2 Z" fill="#F0E0C8" stroke="%s" stroke-width="0.6"/>'
               % (n(x + 12), n(y - 3), outline))
    out.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="#C01820" stroke-width="2.2"/>'
               % (n(x - 7), n(y - 5), n(x - 5), n(y + 1), n(x - 8), n(y + 4.5)))
    out.append('<circle cx="%s" cy="%s" r="1.4" fill="%s" stroke="#7A5A10" stroke-width="0.5"/>' % (n(x - 6), n(y + 1.5), GOLD))
    return "".join(out)


def sparkle(x, y, s, colour, rim=None):
    """A four-pointed star; a dark rim keeps it visible where it crosses the moon."""
    stroke = ' stroke="%s" stroke-width="0.7" stroke-linejoin="round"' % rim if rim else ""
    return ('<path d="M%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s Z" fill="%s"%s/>'
            % (n(x), n(y - s), n(x + s * 0.28), n(y - s * 0.28), n(x + s), n(y), n(x + s * 0.28), n(y + s * 0.28),
               n(x), n(y + s), n(x - s * 0.28), n(y + s * 0.28), n(x - s), n(y), n(x - s * 0.28), n(y - s * 0.28),
               colour, stroke))


TRAIL_RIM = "#2E4C9A"  # a cold night blue: dark on the moon, soft on the night


def sleigh(w, phase):
    """Ids 16 and 17: two reindeer pulling the sleigh to the left, sparkles streaming behind."""
    out = []
    # sparkle trail: streaming from under the sleigh's tail, a wave that thins out to the right.
    # Frame B moves every star half a step on, so the stream twinkles along.
    r = Rand(11)
    step = 5.2
    off = 0 if phase == "A" else step / 2
    i = 0
    while True:
        x = 100 + off + i * step
        if x > w - 3:
            break
        t = (x - 100) / (w - 100)
        y = 37 - t * 16 + math.sin(x * 0.33) * 3.2
        s = 5.0 - t * 2.4 + (0.8 if (i + (phase == "B")) % 3 == 0 else 0)
        col = ["#FFFFFF", "#FFF6C0", "#BFE8FF"][i % 3]
        out.append(sparkle(x, y, s, col, TRAIL_RIM))
        out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(x), n(y), n(s * 0.3), "#FFFFFF"))
        i += 1
    for i in range(8):
        x = 108 + r.next() * (w - 112)
        y = 20 + r.next() * 16
        if phase == "B":
            x = min(x + 3, w - 2)
        out.append('<circle cx="%s" cy="%s" r="%s" fill="#FFF4C0" stroke="%s" stroke-width="0.8"/>'
                   % (n(x), n(y), n(0.9 + r.next() * 0.4), TRAIL_RIM))
    # traces from the sleigh to both reindeer; they bounce a pixel with the stride
    dip = 0 if phase == "A" else 1
    out.append('<path d="M76 25 Q62 %s 48 27 M44 27 Q31 %s 18 26" stroke="#5A2A10" stroke-width="1.6" fill="none"/>'
               % (n(26 + 2 * dip), n(26.5 + 2 * dip)))
    out.append('<path d="M86 13 Q66 %s 52 22 M52 22 Q36 %s 20 20" stroke="%s" stroke-width="1.1" fill="none"/>'
               % (n(14 + 2 * dip), n(18 + 2 * dip), GOLD))
    # the team gallops in step
    out.append(reindeer(60, 27, phase, False))
    out.append(reindeer(30, 26, phase, True))
    # Santa: hat, face and beard above the sleigh, the sack behind him
    out.append('<g transform="translate(-6 0)">')
    out.append('<path d="M105 17 Q101 8 108 4 Q110 1 113 3 Q117 1 119 5 Q125 9 122 17 Z" fill="#3E7A3A" stroke="%s" stroke-width="1"/>'
               '<path d="M107 5 Q112 7 117 4" fill="none" stroke="%s" stroke-width="1.4"/>' % (INK, GOLD))
    out.append('<ellipse cx="95" cy="14" rx="7" ry="7.5" fill="%s" stroke="%s" stroke-width="1"/>' % (RED, INK))
    out.append('<circle cx="92" cy="8" r="4.2" fill="%s" stroke="%s" stroke-width="0.9"/>' % (SKIN, INK))
    out.append('<path d="M87 8 Q87 15 92 15 Q96 14 95 9 Z" fill="#FFFFFF"/>')
    out.append('<path d="M88 5 Q93 -1 100 3 L102 6 Q95 4 88 6 Z" fill="%s" stroke="%s" stroke-width="0.8"/>' % (RED, INK))
    out.append('<circle cx="103" cy="6" r="2" fill="#FFFFFF"/>')
    out.append('<path d="M88 5.5 H97" stroke="#FFFFFF" stroke-width="1.8" stroke-linecap="round"/>')
    out.append('<path d="M91 13 L85 14" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % RED)
    # sleigh body with its curl at the front and gold trim
    hull = "M80 22 Q78 15 83 14 Q87 14 86 18 L88 20 L118 18 Q124 10 126 14 L124 30 Q120 34 112 34 L88 34 Q80 33 80 22 Z"
    out.append('<path d="%s" fill="%s" stroke="%s" stroke-width="1.2"/>' % (hull, RED, INK))
    out.append('<path d="M86 21 L118 19.5 M96 26 Q104 30 114 25" fill="none" stroke="%s" stroke-width="1.3"/>' % GOLD)
    out.append('<path d="M84 29 Q90 33 100 32" fill="none" stroke="#8A1018" stroke-width="1.6"/>')
    # runner
    out.append('<path d="M90 34 L90 37 M116 34 L116 37" stroke="#806020" stroke-width="1.6"/>')
    out.append('<path d="M78 33 Q76 38 82 38 L122 38 Q126 38 127 35" fill="none" stroke="%s" stroke-width="2" '
               'stroke-linecap="round"/>' % GOLD)
    out.append('</g>')
    return doc(w, 41, "".join(out))


# --- balls ------------------------------------------------------------------

def ball(size, colour, dark):
    c = size / 2
    r = size / 2 - 0.4
    defs = ('<radialGradient id="g" cx="0.36" cy="0.32" r="0.78">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</radialGradient>' % (mix(colour, "#FFFFFF", 0.3), colour, dark))
    hl = max(size * 0.13, 1.0)
    body = ('<circle cx="%s" cy="%s" r="%s" fill="url(#g)"/>'
            '<circle cx="%s" cy="%s" r="%s" fill="#FFFFFF"/>'
            % (n(c), n(c), n(r), n(c - size * 0.19), n(c - size * 0.2), n(hl)))
    return doc(size, size, body, defs)

