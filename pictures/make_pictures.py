#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws q9editor's tile pictures and window icon.

Every picture is drawn here in code and written next to this script, or
into the folder given as its argument: 24x24 24-bit BMP files for the map
tiles; the window icon as a 32x32 16-colour PNG, as PNGs of 16, 24, 48, 64,
128 and 256 pixels, and as a scalable SVG.  Only the standard library is
used, and the output is the same bytes on every run, so the files can be
regenerated at any time:

    python3 pictures/make_pictures.py [FOLDER]
"""

import math
import os
import re
import struct
import sys
import zlib

SIZE = 24
OUT_DIR = os.path.dirname(os.path.abspath(__file__))

# Shared colours.  Round objects sit on the same dark square so a map full of
# them reads as one family.
ROUND_BG = (30, 34, 48)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# Empty tiles show the window colour: light (#EFEFEF) under a light theme,
# dark (#323232 and the like) under a dark one.  Every picture therefore ends
# in a one-pixel rim of a middle luminance that stands out from both by at
# least 3:1 (WCAG relative luminance); the rim takes the hue of the picture.
RIM_LUMINANCE = 0.2233  # equally far, as contrast ratios, from both colours

# One light direction for every shaded shape (upper left, towards viewer).
_L = (-0.45, -0.6, 0.66)
_n = math.sqrt(sum(v * v for v in _L))
LIGHT = tuple(v / _n for v in _L)
_h = (LIGHT[0], LIGHT[1], LIGHT[2] + 1.0)
_n = math.sqrt(sum(v * v for v in _h))
HALF = tuple(v / _n for v in _h)


# --------------------------------------------------------------------------
# Canvas helpers.  A canvas is a list of rows of (r, g, b); y grows downwards.

def new_canvas(colour, size=SIZE):
    return [[colour] * size for _ in range(size)]


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    """Blend colour a towards b by t (0..1)."""
    return tuple(clamp(a[i] + (b[i] - a[i]) * t) for i in range(3))


def luminance(colour):
    """WCAG 2 relative luminance of an sRGB colour."""
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def mid_tone(colour):
    """colour brightened or darkened to the rim's luminance, keeping its hue
    as far as it goes."""
    towards = WHITE if luminance(colour) < RIM_LUMINANCE else BLACK
    lo, hi = 0.0, 1.0
    for _ in range(40):
        t = (lo + hi) / 2
        if (luminance(mix(colour, towards, t)) < RIM_LUMINANCE) == (towards == WHITE):
            lo = t
        else:
            hi = t
    return min((mix(colour, towards, lo), mix(colour, towards, hi)),
               key=lambda m: abs(luminance(m) - RIM_LUMINANCE))


def rim(c, hue):
    """The outermost ring of pixels, in the middle tone of hue."""
    outline_rect(c, 0, 0, SIZE, SIZE, mid_tone(hue))


def put(c, x, y, colour):
    if 0 <= y < len(c) and 0 <= x < len(c[0]):
        c[y][x] = colour


def fill_rect(c, x0, y0, x1, y1, colour):
    """Fill the half-open box [x0, x1) x [y0, y1)."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(c, x, y, colour)


def outline_rect(c, x0, y0, x1, y1, colour):
    for x in range(x0, x1):
        put(c, x, y0, colour)
        put(c, x, y1 - 1, colour)
    for y in range(y0, y1):
        put(c, x0, y, colour)
        put(c, x1 - 1, y, colour)


def line(c, x0, y0, x1, y1, colour):
    """Bresenham line, both ends included."""
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx = 1 if x0 < x1 else -1
    sy = 1 if y0 < y1 else -1
    err = dx + dy
    while True:
        put(c, x0, y0, colour)
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def paint(c, colour_at, ss=4):
    """Anti-aliased painting.

    colour_at(x, y) is asked at ss*ss points inside each pixel and returns a
    colour, or None to keep what is already there; the pixel becomes the
    average.  Shapes with curved or slanted edges go through here so they look
    smooth even at 24 pixels.
    """
    n = ss * ss
    for py in range(len(c)):
        for px in range(len(c[0])):
            under = c[py][px]
            acc = [0, 0, 0]
            touched = False
            for j in range(ss):
                for i in range(ss):
                    col = colour_at(px + (i + 0.5) / ss, py + (j + 0.5) / ss)
                    if col is None:
                        col = under
                    else:
                        touched = True
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
            if touched:
                c[py][px] = (clamp(acc[0] / n), clamp(acc[1] / n),
                             clamp(acc[2] / n))


def in_polygon(x, y, pts):
    """Even-odd rule point test."""
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y):
            if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
        j = i
    return inside


def shade(base, normal, ambient=0.35, diffuse=0.8, shine=0.9, power=24):
    """Simple Blinn-Phong so balls, rings and bumpers look shiny."""
    d = max(0.0, sum(normal[i] * LIGHT[i] for i in range(3)))
    s = max(0.0, sum(normal[i] * HALF[i] for i in range(3))) ** power
    k = ambient + diffuse * d
    return tuple(clamp(base[i] * k + 255 * shine * s) for i in range(3))


def sphere_normal(x, y, cx, cy, r):
    dx, dy = (x - cx) / r, (y - cy) / r
    d2 = dx * dx + dy * dy
    if d2 > 1.0:
        return None
    return (dx, dy, math.sqrt(1.0 - d2))


def star_points(cx, cy, outer, inner):
    """Corners of a five-pointed star, one point straight up."""
    pts = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def block_colours(base):
    """Highlight, shadow and edge shades derived from one face colour."""
    return {
        "face": base,
        "light": mix(base, WHITE, 0.55),
        "dark": mix(base, BLACK, 0.45),
        "edge": mix(base, BLACK, 0.72),
    }


def bevel_block(c, base, depth=2):
    """A raised square block filling the tile: a rim in the face's middle
    tone, lit top-left bevel, shaded bottom-right bevel.  The rim keeps
    neighbouring blocks apart."""
    pal = block_colours(base)
    fill_rect(c, 0, 0, SIZE, SIZE, pal["face"])
    for i in range(1, depth + 1):
        for k in range(i, SIZE - i):
            put(c, k, i, pal["light"])
            put(c, i, k, pal["light"])
        for k in range(i, SIZE - i):
            # Lower and right sides are drawn second so corners split on
            # the diagonal like a real bevel.
            if k > i:
                put(c, k, SIZE - 1 - i, pal["dark"])
                put(c, SIZE - 1 - i, k, pal["dark"])
    rim(c, base)
    return pal


# --------------------------------------------------------------------------
# Pixel fonts.  '#' is ink.  Glyphs may differ in width; all of one font share
# a height.

FONT_5X7 = {
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
}

# Small font for words that do not fit in 5x7 ("DOWN").
FONT_SMALL = {
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "W": ["#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
}


def text_width(s, font, scale=1, gap=1):
    return sum(len(font[ch][0]) * scale for ch in s) + gap * scale * (len(s) - 1)


def draw_text(c, s, x, y, font, colour, shadow=None, scale=1, gap=1):
    """Draws s with its top-left at (x, y).  A shadow one pixel down-right
    keeps light letters readable on any face colour."""
    passes = [(1, 1, shadow)] if shadow else []
    passes.append((0, 0, colour))
    for ox, oy, col in passes:
        cx = x
        for ch in s:
            glyph = font[ch]
            for gy, row in enumerate(glyph):
                for gx, mark in enumerate(row):
                    if mark == "#":
                        fill_rect(c, cx + gx * scale + ox, y + gy * scale + oy,
                                  cx + (gx + 1) * scale + ox,
                                  y + (gy + 1) * scale + oy, col)
            cx += (len(glyph[0]) + gap) * scale


def centred_text(c, s, y, font, colour, shadow=None, scale=1, gap=1):
    x = (SIZE - text_width(s, font, scale, gap)) // 2
    draw_text(c, s, x, y, font, colour, shadow, scale, gap)


def arrow(c, top, height, head, pointing_up, colour, shadow=None):
    """A solid arrow centred on the tile: a triangular head `head` rows tall
    on a 4-pixel shaft."""
    def rows():
        for k in range(height):
            # k counts from the tip
            if k < head:
                half = k + 1
            else:
                half = 2
            y = top + k if pointing_up else top + height - 1 - k
            yield y, half

    for ox, oy, col in ([(1, 1, shadow)] if shadow else []) + [(0, 0, colour)]:
        for y, half in rows():
            fill_rect(c, 12 - half + ox, y + oy, 12 + half + ox, y + 1 + oy, col)


# --------------------------------------------------------------------------
# Tile pictures.  One function each; each returns a canvas.

def pic_block():
    c = new_canvas(BLACK)
    pal = bevel_block(c, (104, 120, 146))
    # Faint rivets in the corners make it read as a solid wall plate.
    for x, y in ((5, 5), (18, 5), (5, 18), (18, 18)):
        put(c, x, y, pal["dark"])
        put(c, x - 1, y - 1, pal["light"])
    return c


def pic_bumper():
    c = new_canvas(ROUND_BG)
    cx = cy = 12.0
    body = (40, 110, 230)
    star = star_points(cx, cy + 0.3, 6.8, 2.9)

    def colour_at(x, y):
        n = sphere_normal(x, y, cx, cy, 11.0)
        if n is None:
            return None
        d = math.hypot(x - cx, y - cy)
        if d > 9.6:                       # bright rim ring
            return shade((220, 230, 245), n, shine=0.6)
        if in_polygon(x, y, star):
            return shade((255, 250, 210), n, ambient=0.6, diffuse=0.5)
        return shade(body, n)

    paint(c, colour_at)
    rim(c, ROUND_BG)
    return c


def pic_goal():
    c = new_canvas(BLACK)
    pal = bevel_block(c, (200, 36, 40))
    centred_text(c, "GO", 4, FONT_5X7, WHITE, shadow=pal["edge"])
    centred_text(c, "AL", 13, FONT_5X7, WHITE, shadow=pal["edge"])
    return c


def pic_1up():
    c = new_canvas(BLACK)
    pal = bevel_block(c, (118, 56, 190))
    # A small star above the text marks it as a bonus.
    pts = star_points(12, 6.6, 4.2, 1.8)
    paint(c, lambda x, y: WHITE if in_polygon(x, y, pts) else None)
    centred_text(c, "1UP", 12, FONT_5X7, (255, 230, 80), shadow=pal["edge"])
    return c


def pic_up():
    c = new_canvas(BLACK)
    pal = bevel_block(c, (46, 160, 64))
    arrow(c, 3, 9, 6, True, WHITE, shadow=pal["edge"])
    centred_text(c, "UP", 13, FONT_5X7, WHITE, shadow=pal["edge"])
    return c


def pic_down():
    c = new_canvas(BLACK)
    bevel_block(c, (236, 132, 28))
    # Dark ink on orange: white would blur into the light bevel at 1:1.
    ink = (70, 30, 0)
    centred_text(c, "DOWN", 4, FONT_SMALL, ink)
    arrow(c, 11, 10, 6, False, ink)
    return c


def pic_rblock():
    c = new_canvas(BLACK)
    pal = bevel_block(c, (0, 140, 150))
    draw_text(c, "R", 7, 5, FONT_5X7, WHITE, shadow=pal["edge"], scale=2)
    return c


def pic_roundblock():
    c = new_canvas(ROUND_BG)
    cx = cy = 12.0
    red, white = (220, 30, 36), (245, 245, 245)
    band = math.pi / 4

    def colour_at(x, y):
        n = sphere_normal(x, y, cx, cy, 10.8)
        if n is None:
            return None
        # Checker on the ball's surface (longitude/latitude) so it looks round.
        lon = math.atan2(n[0], n[2]) + 0.25
        lat = math.asin(max(-1.0, min(1.0, n[1]))) + 0.2
        cell = math.floor(lon / band) + math.floor(lat / band)
        return shade(red if cell % 2 else white, n, ambient=0.4)

    paint(c, colour_at)
    rim(c, ROUND_BG)
    return c


GLASS_FACE = (170, 226, 240)
GLASS_EDGE = (60, 130, 156)


def glass_base():
    c = new_canvas(BLACK)
    inner_rim = (112, 186, 208)
    fill_rect(c, 0, 0, SIZE, SIZE, GLASS_FACE)
    # Lighter towards the top-left, as if light passes through.
    for y in range(SIZE):
        for x in range(SIZE):
            c[y][x] = mix(GLASS_FACE, WHITE, max(0.0, 0.35 - (x + y) / 70.0))
    outline_rect(c, 1, 1, SIZE - 1, SIZE - 1, inner_rim)
    for k in range(2, SIZE - 2):
        put(c, k, 2, WHITE)
        put(c, 2, k, WHITE)
    # Two diagonal shine streaks.
    for k in range(0, 9):
        put(c, 5 + k, 12 - k, WHITE)
        put(c, 6 + k, 12 - k, WHITE)
    for k in range(0, 5):
        put(c, 11 + k, 13 - k, (236, 250, 255))
    return c


CRACK = (24, 70, 92)
CRACK_GLINT = (240, 252, 255)


def crack(c, pts):
    """A crack: dark polyline with a bright glint beside it."""
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(c, x0 + 1, y0, x1 + 1, y1, CRACK_GLINT)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(c, x0, y0, x1, y1, CRACK)


def glass_rim(c):
    """The rim goes on last: cracks run to the edge of the pane."""
    rim(c, GLASS_EDGE)
    return c


def pic_glass():
    return glass_rim(glass_base())


def pic_glass2():
    c = glass_base()
    # Runs across the shine streaks so it is not mistaken for one.
    crack(c, [(8, 1), (9, 6), (13, 9), (14, 14), (18, 17), (22, 21)])
    return glass_rim(c)


def pic_glass3():
    c = glass_base()
    hit = (13, 12)
    for end in ([(9, 10), (3, 6)], [(15, 7), (16, 2)], [(18, 13), (21, 16)],
                [(11, 16), (6, 21)], [(16, 17), (18, 21)]):
        crack(c, [hit] + end)
    return glass_rim(c)


def pic_glass4():
    c = glass_base()
    hit = (11, 12)
    spokes = [(1, 2), (13, 1), (22, 6), (22, 19), (10, 22), (1, 15)]

    def along(end, t):
        return (int(round(hit[0] + (end[0] - hit[0]) * t)),
                int(round(hit[1] + (end[1] - hit[1]) * t)))

    ring = [along(e, 0.5 + 0.08 * (k % 2)) for k, e in enumerate(spokes)]
    for end in spokes:
        crack(c, [hit, end])
    crack(c, ring + ring[:1])
    # Missing shards let the dark behind the pane show through; they go on
    # top of the cracks so their edges stay clean.
    hole = (34, 48, 60)
    for pts in ([hit, ring[0], ring[1]], [hit, ring[3], ring[4]],
                [ring[2], spokes[2], spokes[3], ring[3]]):
        paint(c, lambda x, y, p=pts: hole if in_polygon(x, y, p) else None)
    return glass_rim(c)


def pic_ring():
    c = new_canvas(ROUND_BG)
    cx = cy = 12.0
    outer, inner = 10.2, 5.4
    mid, tube = (outer + inner) / 2, (outer - inner) / 2
    gold = (238, 176, 24)

    def colour_at(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        t = (d - mid) / tube
        if abs(t) > 1.0 or d == 0:
            return None
        # Normal of a round tube bent into a ring.
        nz = math.sqrt(1.0 - t * t)
        n = (t * dx / d, t * dy / d, nz)
        return shade(gold, n, ambient=0.45, diffuse=0.75, power=16)

    paint(c, colour_at)
    rim(c, ROUND_BG)
    return c


EMERALD_COLOURS = [
    (40, 90, 240),     # 1 blue
    (250, 214, 20),    # 2 yellow
    (246, 100, 190),   # 3 pink
    (30, 190, 70),     # 4 green
    (230, 30, 30),     # 5 red
    (150, 156, 164),   # 6 gray
]

# A cut gem seen from the side: flat table on top, crown facets, pavilion
# down to a point.  Each facet gets its own brightness.
GEM_FACETS = [
    ([(2.5, 10), (7, 4.5), (9, 10)], 1.25),              # crown left
    ([(7, 4.5), (17, 4.5), (15, 10), (9, 10)], 1.55),    # table
    ([(17, 4.5), (21.5, 10), (15, 10)], 0.95),           # crown right
    ([(2.5, 10), (9, 10), (12, 21)], 0.9),               # pavilion left
    ([(9, 10), (15, 10), (12, 21)], 1.1),                # pavilion middle
    ([(15, 10), (21.5, 10), (12, 21)], 0.6),             # pavilion right
]
GEM_OUTLINE = [(7, 4.5), (17, 4.5), (21.5, 10), (12, 21), (2.5, 10)]


def emerald(base):
    c = new_canvas(ROUND_BG)
    dark = mix(base, BLACK, 0.6)

    def colour_at(x, y):
        if not in_polygon(x, y, GEM_OUTLINE):
            return None
        for pts, k in GEM_FACETS:
            if in_polygon(x, y, pts):
                if k > 1:
                    return mix(base, WHITE, (k - 1) * 0.8)
                return mix(base, BLACK, 1 - k)
        return base

    paint(c, colour_at)
    # A thin dark rim so light gems (yellow, gray) keep their shape.
    outline = GEM_OUTLINE
    for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]):
        def near(x, y, a=(x0, y0), b=(x1, y1)):
            ax, ay = a
            bx, by = b
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) /
                                  (vx * vx + vy * vy)))
            return dark if math.hypot(x - ax - t * vx, y - ay - t * vy) < 0.55 \
                else None
        paint(c, near)
    # Sparkle on the table.
    for x, y in ((9, 6), (8, 7), (9, 7), (10, 7), (9, 8)):
        put(c, x, y, WHITE)
    rim(c, ROUND_BG)
    return c


def pic_ghostblock():
    fill = (204, 216, 242)
    line_col = (70, 86, 130)
    c = new_canvas(fill)
    # Faint diagonal hatching: you see "through" it to a background.
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + y) % 6 == 0:
                c[y][x] = (186, 200, 234)
    # Dashed rim, two pixels thick, dashes meeting at the corners.
    for k in range(SIZE):
        if (k % 6) < 4 or k >= SIZE - 2:
            for t in (1, 2):
                put(c, k, t, line_col)
                put(c, k, SIZE - 1 - t, line_col)
                put(c, t, k, line_col)
                put(c, SIZE - 1 - t, k, line_col)
    rim(c, line_col)
    return c


def pic_qmark():
    c = new_canvas(BLACK)
    face = (30, 30, 30)
    fill_rect(c, 0, 0, SIZE, SIZE, face)
    # A quiet frame: unknown codes may fill large areas of a map, and a loud
    # pattern there would drown the objects around them.
    rim(c, (72, 72, 84))
    draw_text(c, "?", 7, 5, FONT_5X7, (255, 70, 200), shadow=(110, 0, 80),
              scale=2)
    return c


PICTURES = {
    "block": pic_block,
    "bumprlarge": pic_bumper,
    "goal": pic_goal,
    "1up": pic_1up,
    "up": pic_up,
    "down": pic_down,
    "rblock": pic_rblock,
    "roundblock": pic_roundblock,
    "glass": pic_glass,
    "glass2": pic_glass2,
    "glass3": pic_glass3,
    "glass4": pic_glass4,
    "ring": pic_ring,
    "ghostblock": pic_ghostblock,
    "qmark": pic_qmark,
}
for _i, _col in enumerate(EMERALD_COLOURS, start=1):
    PICTURES["emerald%d" % _i] = (lambda col=_col: emerald(col))


# --------------------------------------------------------------------------
# Window icon: a little 4x4 map (walls round a ring and an emerald), drawn
# straight in palette indices so it fits 16 colours exactly.

ICON_PALETTE = [
    (30, 34, 48),      # 0 floor (same dark as round tiles)
    (0, 0, 0),         # 1 outline
    (104, 120, 146),   # 2 wall face
    (190, 200, 216),   # 3 wall light
    (58, 66, 80),      # 4 wall dark
    (238, 176, 24),    # 5 gold
    (255, 236, 140),   # 6 gold light
    (150, 100, 10),    # 7 gold dark
    (30, 190, 70),     # 8 emerald
    (150, 240, 170),   # 9 emerald light
    (12, 90, 32),      # 10 emerald dark
    (255, 255, 255),   # 11 white
    (200, 36, 40),     # 12 goal red
    (170, 226, 240),   # 13 glass
    (40, 90, 240),     # 14 blue
    (239, 239, 239),   # 15 empty grey
]


def icon_wall(p, ox, oy, face=2, light=3, dark=4):
    for y in range(8):
        for x in range(8):
            p[oy + y][ox + x] = face
    for k in range(8):
        p[oy][ox + k] = light
        p[oy + k][ox] = light
        p[oy + 7][ox + k] = dark
        p[oy + k][ox + 7] = dark
    p[oy + 7][ox] = dark
    p[oy][ox + 7] = dark


def icon_ring(p, ox, oy):
    rows = ["..5555..",
            ".566665.",
            "56....57",
            "56....57",
            "56....57",
            "55....57",
            ".577775.",
            "..7777.."]
    icon_pattern(p, ox, oy, rows)


def icon_emerald(p, ox, oy):
    rows = ["........",
            "..b998..",
            ".99988a.",
            "99998888",
            ".8888aa.",
            "..888a..",
            "...8a...",
            "........"]
    icon_pattern(p, ox, oy, rows)


def icon_pattern(p, ox, oy, rows):
    """rows use hex digits for palette indices, '.' for the floor."""
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                p[oy + y][ox + x] = int(ch, 16)


def make_icon():
    p = [[0] * 32 for _ in range(32)]
    layout = ["WWWW",
              "WrgW",
              "W.eW",
              "WWWW"]
    for ty, row in enumerate(layout):
        for tx, ch in enumerate(row):
            ox, oy = tx * 8, ty * 8
            if ch == "W":
                icon_wall(p, ox, oy)
            elif ch == "r":
                icon_ring(p, ox, oy)
            elif ch == "e":
                icon_emerald(p, ox, oy)
            elif ch == "g":
                icon_wall(p, ox, oy, face=12, light=11, dark=1)
    return p


# The same little map at any size: the 4x4 tiles of make_icon(), drawn from
# shapes rather than pixels, anti-aliased, for 16 to 256 pixels and as SVG.
# Each tile is a unit square; the shapes are given in its units.



def icon_sizes():
    """The sizes that the build lists (Q9_ICON_SIZES in CMakeLists.txt beside
    this file), but 32: that one is the design's, drawn pixel by pixel."""
    with open(os.path.join(OUT_DIR, "CMakeLists.txt")) as f:
        found = re.search(r"set\(Q9_ICON_SIZES([0-9 ]+)", f.read())
    if not found:
        sys.exit("CMakeLists.txt lists no Q9_ICON_SIZES")
    return tuple(int(size) for size in found.group(1).split() if int(size) != 32)


ICON_SIZES = icon_sizes()
ICON_MAP = ["WWWW",
            "WrgW",
            "W.eW",
            "WWWW"]
ICON_WALL = {"face": ICON_PALETTE[2], "light": ICON_PALETTE[3], "dark": ICON_PALETTE[4]}
ICON_GOAL = {"face": ICON_PALETTE[12], "light": ICON_PALETTE[11], "dark": ICON_PALETTE[1]}
ICON_FLOOR = ICON_PALETTE[0]
ICON_GOLD = ICON_PALETTE[5]
ICON_RING = (0.5, 0.5, 0.40, 0.22)  # centre x, y, outer and inner radius
ICON_GEM = [(0.2, 0.38), (0.34, 0.22), (0.66, 0.22), (0.8, 0.38), (0.5, 0.8)]
ICON_GEM_TABLE = [(0.34, 0.22), (0.66, 0.22), (0.6, 0.38), (0.4, 0.38)]


def icon_bevel(size):
    """Width of a block's bevel, in tile units: an eighth of the tile, and at
    least one pixel."""
    return max(1.0 / 8, 4.0 / size)


def icon_block_colour(pal, u, v, bevel):
    """A raised block: lit top and left bevel, dark bottom and right one,
    split on the diagonals."""
    if u < bevel and u <= v and u < 1 - v:
        return pal["light"]
    if v < bevel and v < 1 - u:
        return pal["light"]
    if u > 1 - bevel or v > 1 - bevel:
        return pal["dark"]
    return pal["face"]


def icon_colour(kind, u, v, bevel):
    if kind == "W":
        return icon_block_colour(ICON_WALL, u, v, bevel)
    if kind == "g":
        return icon_block_colour(ICON_GOAL, u, v, bevel)
    if kind == "r":
        cx, cy, outer, inner = ICON_RING
        d = math.hypot(u - cx, v - cy)
        if inner <= d <= outer:
            # Lighter towards the upper left, as the light falls.
            t = 0.5 - 0.5 * ((u - cx) + (v - cy)) / (outer * 1.42)
            return mix(ICON_PALETTE[7], ICON_PALETTE[6], t)
        return ICON_FLOOR
    if kind == "e":
        if in_polygon(u, v, ICON_GEM_TABLE):
            return ICON_PALETTE[9]
        if in_polygon(u, v, ICON_GEM):
            return ICON_PALETTE[8] if u < 0.5 else ICON_PALETTE[10]
        return ICON_FLOOR
    return ICON_FLOOR


def draw_icon(size):
    tile = size / 4.0
    bevel = icon_bevel(size)

    def colour_at(x, y):
        tx, ty = min(3, int(x / tile)), min(3, int(y / tile))
        return icon_colour(ICON_MAP[ty][tx], x / tile - tx, y / tile - ty, bevel)

    c = new_canvas(ICON_FLOOR, size)
    paint(c, colour_at, ss=4 if size <= 64 else 2)
    return c


def svg_colour(colour):
    return "#%02x%02x%02x" % colour


def icon_svg():
    """The icon as SVG on a 256-unit square, tiles 64 units wide."""
    unit = 64
    bevel = unit / 8
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
           'viewBox="0 0 256 256">',
           '<rect width="256" height="256" fill="%s"/>' % svg_colour(ICON_FLOOR)]

    def polygon(points, colour):
        out.append('<polygon points="%s" fill="%s"/>' % (
            " ".join("%g,%g" % p for p in points), svg_colour(colour)))

    for ty, row in enumerate(ICON_MAP):
        for tx, kind in enumerate(row):
            x, y = tx * unit, ty * unit
            if kind in "Wg":
                pal = ICON_WALL if kind == "W" else ICON_GOAL
                x1, y1 = x + unit, y + unit
                polygon([(x, y), (x1, y), (x1, y1), (x, y1)], pal["dark"])
                polygon([(x, y), (x1, y), (x1 - bevel, y + bevel), (x + bevel, y + bevel),
                         (x + bevel, y1 - bevel), (x, y1)], pal["light"])
                out.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (
                    x + bevel, y + bevel, unit - 2 * bevel, unit - 2 * bevel,
                    svg_colour(pal["face"])))
            elif kind == "r":
                cx, cy, outer, inner = ICON_RING
                out.append('<linearGradient id="gold" x1="0" y1="0" x2="1" y2="1">'
                           '<stop offset="0" stop-color="%s"/>'
                           '<stop offset="1" stop-color="%s"/></linearGradient>' % (
                               svg_colour(ICON_PALETTE[6]), svg_colour(ICON_PALETTE[7])))
                out.append('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="url(#gold)" '
                           'stroke-width="%g"/>' % (
                               x + cx * unit, y + cy * unit, (outer + inner) / 2 * unit,
                               (outer - inner) * unit))
            elif kind == "e":
                gem = [(x + u * unit, y + v * unit) for u, v in ICON_GEM]
                polygon(gem, ICON_PALETTE[10])
                polygon([p for p in gem if p[0] <= x + unit / 2], ICON_PALETTE[8])
                polygon([(x + u * unit, y + v * unit) for u, v in ICON_GEM_TABLE],
                        ICON_PALETTE[9])
    out.append("</svg>")
    return "\n".join(out) + "\n"


# --------------------------------------------------------------------------
# File writers.

def bmp_bytes(c):
    """24-bit uncompressed BMP, BITMAPINFOHEADER, bottom-up rows."""
    h, w = len(c), len(c[0])
    row_size = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for r, g, b in c[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        pixels += row
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + \
        struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_indexed4(pixels, palette):
    """Palette PNG, 4 bits per pixel, no filtering."""
    h, w = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for x in range(0, w, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < w else 0
            raw.append((hi << 4) | lo)
    ihdr = struct.pack(">IIBBBBB", w, h, 4, 3, 0, 0, 0)
    plte = b"".join(bytes(col) for col in palette)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"PLTE", plte) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


def png_rgb(c):
    """Truecolour PNG, 8 bits a channel, no filtering."""
    h, w = len(c), len(c[0])
    raw = bytearray()
    for row in c:
        raw.append(0)
        for colour in row:
            raw += bytes(colour)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main(argv):
    folder = argv[1] if len(argv) > 1 else OUT_DIR
    for name, draw in PICTURES.items():
        write(folder, name + ".bmp", bmp_bytes(draw()))
    write(folder, "q9editor.png", png_indexed4(make_icon(), ICON_PALETTE))
    for size in ICON_SIZES:
        write(folder, "q9editor-%d.png" % size, png_rgb(draw_icon(size)))
    write(folder, "q9editor.svg", icon_svg().encode("ascii"))
    print("wrote %d pictures and the icon in %d sizes and as SVG to %s"
          % (len(PICTURES), len(ICON_SIZES) + 1, folder))


if __name__ == "__main__":
    main(sys.argv)
