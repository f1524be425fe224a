"""The game's icon at every size a desktop shows it, as SVG.

A night tile with a full moon and a sleigh crossing it in silhouette. From 48
pixels up one vector drawing serves (scalable()); below that the shapes that
carry the picture are drawn pixel by pixel for each size (small(size)), since
a shrunk silhouette turns to mush: at 32 the sleigh keeps one reindeer with
its antlers, at 24, 22 and 16 only a sleigh, a reindeer and the moon remain.
symbolic() is the one-colour outline for symbolic themes.
"""

from pictures import n

APP_ID = "io.kel.Kel"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
# The browser page's: what an installed web app is shown at.
WEB_SIZES = (192,)
SKY_TOP, SKY_LOW = "#0A1030", "#1E2C66"
SKY_SMALL = "#111B48"
SHADOW = "#0A1030"
MOON_IN, MOON, MOON_RIM = "#FFF4B4", "#FFE680", "#F0C040"
CRATER = "#EFCB62"
SNOW, SNOW_SHADE = "#FFFFFF", "#B8CCE4"
TRAIL = ("#FFF6C0", "#FFD860", "#FFFFFF")


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def svg(size, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<defs>%s</defs>%s</svg>\n' % (size, size, size, size, defs, body))


def star(x, y, s, colour):
    k = s * 0.3
    return ('<path d="M%s %sL%s %sL%s %sL%s %sL%s %sL%s %sL%s %sL%s %sZ" fill="%s"/>'
            % (n(x), n(y - s), n(x + k), n(y - k), n(x + s), n(y), n(x + k), n(y + k),
               n(x), n(y + s), n(x - k), n(y + k), n(x - s), n(y), n(x - k), n(y - k), colour))


# --- the vector drawing, 48 pixels and up -----------------------------------

def reindeer(x, y, stretch, weight):
    """One galloping reindeer facing left, body centre (x, y), all one fill."""
    legs = (((x - 9, y + 3), (x - 19, y + 8), (x - 25, y + 6)),
            ((x - 7, y + 4), (x - 15, y + 11), (x - 21, y + 12)),
            ((x + 9, y + 3), (x + 18, y + 9), (x + 26, y + 10)),
            ((x + 11, y + 2), (x + 21, y + 6), (x + 28, y + 5)))
    if not stretch:
        legs = (((x - 9, y + 3), (x - 14, y + 11), (x - 9, y + 16)),
                ((x - 6, y + 4), (x - 8, y + 12), (x - 3, y + 16)),
                ((x + 8, y + 3), (x + 13, y + 11), (x + 8, y + 16)),
                ((x + 11, y + 2), (x + 17, y + 10), (x + 13, y + 15)))
    d = " ".join("M%s %sL%s %sL%s %s" % (n(a[0]), n(a[1]), n(b[0]), n(b[1]), n(c[0]), n(c[1]))
                 for a, b, c in legs)
    out = ['<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
           'stroke-linejoin="round"/>' % (d, SHADOW, n(3.6 * weight))]
    out.append('<ellipse cx="%s" cy="%s" rx="15" ry="7" transform="rotate(-8 %s %s)"/>' % (n(x), n(y), n(x), n(y)))
    # neck, head and muzzle
    out.append('<path d="M%s %sL%s %sL%s %sL%s %sZ"/>' % (n(x - 13), n(y - 5), n(x - 19), n(y - 16),
                                                         n(x - 14), n(y - 19), n(x - 6), n(y - 4)))
    out.append('<ellipse cx="%s" cy="%s" rx="7.5" ry="4.2" transform="rotate(-14 %s %s)"/>'
               % (n(x - 21), n(y - 17), n(x - 21), n(y - 17)))
    out.append('<path d="M%s %sq3 -2 5 -6" fill="none" stroke="%s" stroke-width="3.5" stroke-linecap="round"/>'
               % (n(x + 13), n(y - 3), SHADOW))
    ant = ("M%s %sq-2 -8 3 -13 M%s %sq-4 -2 -5 -6 M%s %sq3 -7 10 -8 M%s %sq1 -4 -1 -7"
           % (n(x - 17), n(y - 20), n(x - 16), n(y - 27), n(x - 15), n(y - 20), n(x - 10), n(y - 25)))
    out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
               % (ant, SHADOW, n(2.6 * weight)))
    return "".join(out)


def sleigh_silhouette(weight):
    """The sleigh, Santa and two reindeer as one dark shape, drawn around (128, 128);
    weight thickens the legs, antlers, traces and runner for the smaller renders."""
    out = ['<g fill="%s">' % SHADOW]
    # traces from the sleigh to both reindeer
    out.append('<path d="M150 124 L116 122 M96 121 L70 118" stroke="%s" stroke-width="%s" fill="none"/>'
               % (SHADOW, n(2.4 * weight)))
    out.append(reindeer(84, 122, True, weight))
    out.append(reindeer(124, 126, False, weight))
    # Santa reaching for the reins, his hat's tip streaming back, the sack behind
    out.append('<circle cx="167" cy="101" r="7"/>'
               '<path d="M160 99 Q163 88 174 90 Q182 92 188 99 L176 100 Z"/><circle cx="189" cy="100" r="3.2"/>'
               '<ellipse cx="170" cy="117" rx="10" ry="11"/>'
               '<path d="M164 112 L152 118" stroke="%s" stroke-width="4.5" stroke-linecap="round"/>'
               '<path d="M181 121 Q178 104 190 102 L186 96 L194 95 L195 102 Q205 106 203 121 Z"/>' % SHADOW)
    # the body with its curl at the front, and the runner under it
    out.append('<path d="M150 126 Q147 113 156 112 Q164 112 162 120 L166 124 L200 120 Q205 106 213 110 '
               'L210 136 Q206 144 196 144 L168 144 Q152 142 150 126 Z"/>')
    out.append('<path d="M164 144 L164 152 M200 144 L200 152" stroke="%s" stroke-width="%s"/>'
               % (SHADOW, n(3.5 * weight)))
    out.append('<path d="M148 146 Q145 154 153 154 L210 154 Q217 154 219 148" fill="none" stroke="%s" '
               'stroke-width="%s" stroke-linecap="round"/>' % (SHADOW, n(4 * weight)))
    out.append('</g>')
    return "".join(out)


def scalable(size=256, maskable=False):
    """The full drawing on a 256 square: sky, stars, moon, silhouette, trail and snow.
    Rendered small (48, 64) its thin strokes are drawn heavier, so they stay dark.
    maskable: the sky and snow to every edge and the picture drawn smaller, inside
    the middle circle that a launcher's mask of any shape leaves whole."""
    weight = {48: 1.7, 64: 1.4}.get(size, 1.0)
    defs = ('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            '<radialGradient id="moon" cx="0.42" cy="0.38" r="0.64">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>'
            '<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0.78" stop-color="#FFE070" stop-opacity="0.35"/>'
            '<stop offset="1" stop-color="#FFE070" stop-opacity="0"/></radialGradient>'
            '<clipPath id="tile"><rect x="8" y="8" width="240" height="240" rx="36"/></clipPath>'
            % (SKY_TOP, SKY_LOW, MOON_IN, MOON, MOON_RIM))
    if maskable:
        defs = defs.replace('<rect x="8" y="8" width="240" height="240" rx="36"/>',
                            '<rect width="256" height="256"/>')
    body = ['<rect width="256" height="256" fill="url(#sky)"/>' if maskable else
            '<rect x="8" y="8" width="240" height="240" rx="36" fill="url(#sky)"/>',
            '<g clip-path="url(#tile)">']
    if maskable:
        body.append('<g transform="translate(128 128) scale(0.74) translate(-128 -128)">')
    for x, y, s in ((38, 46, 7), (70, 26, 4), (214, 40, 6), (34, 120, 4), (226, 102, 4)):
        body.append(star(x, y, s, "#FFFFFF"))
    body.append('<circle cx="132" cy="118" r="102" fill="url(#halo)"/>')
    body.append('<circle cx="132" cy="118" r="86" fill="url(#moon)"/>')
    for cx, cy, rx, ry in ((96, 76, 17, 13), (164, 70, 10, 8), (176, 168, 16, 12), (104, 176, 12, 9)):
        body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="%s"/>' % (cx, cy, rx, ry, CRATER))
    body.append('<g transform="rotate(-10 140 128) translate(140 128) scale(1.1) translate(-144 -128)">%s</g>' % sleigh_silhouette(weight))
    # the sparkle trail streaming behind, out over the sky
    for i, (x, y, s) in enumerate(((214, 134, 7), (226, 146, 5.5), (236, 160, 6.5), (230, 176, 4.5),
                                   (242, 186, 5))):
        body.append(star(x, y, s, TRAIL[i % 3]))
    if maskable:
        body.append('</g>')
    # snow along the bottom
    body.append('<path d="M0 222 Q60 196 130 214 Q190 228 256 204 L256 256 L0 256 Z" fill="%s"/>' % SNOW_SHADE)
    body.append('<path d="M0 230 Q70 206 140 224 Q200 238 256 218 L256 256 L0 256 Z" fill="%s"/>' % SNOW)
    body.append('</g>')
    if not maskable:
        body.append('<rect x="9.5" y="9.5" width="237" height="237" rx="34.5" fill="none" stroke="#000000" '
                    'stroke-opacity="0.35" stroke-width="3"/>')
    return svg(256, "".join(body), defs)


# --- pixel by pixel, below 48 pixels -----------------------------------------

# The silhouette, one character a pixel ('#'), laid over the moon; rows start
# at the given top. Flying left: reindeer in front, the sleigh behind.
SILHOUETTE = {
    32: (6, """
................................
.....#.#........................
.....#.#.................##.....
......##................####....
....####.................#.##...
...#####................#####...
.......##..............######...
........######.....###.######...
........#######.#.###########...
........#######...##########....
.......##....##...##########....
......#.#.....#....########.....
.....#...#.....#....#....#......
....#.....#.....############....
"""),
    24: (5, """
........................
....#.#.................
.....##..........##.....
...####.........####....
.......##........#.###..
.......######...######..
.......######.#######...
......#.#..#...######...
.....#...#..#..#....#...
...........##########...
"""),
    16: (3, """
................
...#.#..........
...##.......#...
..###......###..
....##...#.####.
....####.#####..
....#..#..###...
...#....#.......
.........####...
"""),
}

# Moon: centre and radius; snow line; where the stars are, per size.
SMALL = {
    32: dict(moon=(16, 14.5, 13.5), snow=27, stars=((2, 2), (29, 3), (2, 24), (30, 22))),
    24: dict(moon=(12, 11, 10), snow=21, stars=((2, 2), (21, 3))),
    16: dict(moon=(8, 7.5, 7), snow=14, stars=((1, 1),)),
}


def small(size):
    """The icon at 16, 22, 24 or 32 pixels; 22 is the 24 with its outer ring of pixels cut."""
    crop = 1 if size == 22 else 0
    size += 2 * crop
    plan = SMALL[size]  # where the moon, the stars and the snow line sit
    top, art = SILHOUETTE[size]
    rows = [r for r in art.strip("\n").split("\n")]
    assert all(len(r) == size for r in rows), size
    cx, cy, r = plan["moon"]
    # dark on the dark sky would vanish: every pixel of it lies on the moon
    off = [(x, top + j) for j, line in enumerate(rows) for x, c in enumerate(line)
           if c == "#" and (x + 0.5 - cx) ** 2 + (top + j + 0.5 - cy) ** 2 >= (r - 0.3) ** 2]
    assert not off, (size, off)
    rx = {32: 5, 24: 4, 16: 3}[size]
    defs = ('<radialGradient id="moon" cx="0.42" cy="0.38" r="0.64">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>'
            '<clipPath id="tile"><rect x="%d" y="%d" width="%d" height="%d" rx="%d"/></clipPath>'
            % (MOON_IN, MOON, MOON_RIM, crop, crop, size - 2 * crop, size - 2 * crop, rx))
    # one flat sky: a gradient over so few rows only bands, worst in the 16-colour window icon
    body = ['<g clip-path="url(#tile)"><rect width="%d" height="%d" fill="%s"/>' % (size, size, SKY_SMALL)]
    body.append('<circle cx="%s" cy="%s" r="%s" fill="url(#moon)"/>' % (n(cx), n(cy), n(r)))
    body.append('<g shape-rendering="crispEdges">')
    for x, y in plan["stars"]:
        body.append('<rect x="%d" y="%d" width="1" height="1" fill="#FFFFFF"/>' % (x, y))
    for j, line in enumerate(rows):
        x = 0
        while x < size:
            if line[x] == "#":
                e = x
                while e < size and line[e] == "#":
                    e += 1
                body.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, top + j, e - x, SHADOW))
                x = e
            else:
                x += 1
    body.append('<rect x="0" y="%d" width="%d" height="%d" fill="%s"/>' % (plan["snow"], size, size, SNOW))
    body.append('<rect x="0" y="%d" width="%d" height="1" fill="%s"/>' % (plan["snow"], size, SNOW_SHADE))
    body.append('</g></g>')
    if crop:
        return svg(size - 2 * crop, '<g transform="translate(-%d -%d)">%s</g>' % (crop, crop, "".join(body)), defs)
    return svg(size, "".join(body), defs)


def symbolic():
    """One colour on 16 pixels for the theme to tint: the moon with the sleigh cut out of it."""
    top, art = SILHOUETTE[16]
    cx, cy, r = SMALL[16]["moon"]
    d = ["M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (n(cx - r), n(cy), n(r), n(r), n(2 * r), n(r), n(r), n(-2 * r))]
    for j, line in enumerate(art.strip("\n").split("\n")):
        x = 0
        while x < 16:
            if line[x] == "#":
                e = x
                while e < 16 and line[e] == "#":
                    e += 1
                d.append("M%d %dh%dv1h-%dZ" % (x, top + j, e - x, e - x))
                x = e
            else:
                x += 1
    # rows of the cut-out that touch merge into one hole, so every run is a hole by the even-odd rule
    return svg(16, '<path fill="#2E3436" fill-rule="evenodd" d="%s"/>' % "".join(d))
