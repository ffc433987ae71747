#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the picture generator draws: tiles that read on a light and on a dark
window colour, and the icon in every size.

Empty tiles show the window colour, and every picture stands beside them, so
the outermost ring of each picture's pixels must reach a contrast of at least
3:1 (WCAG 2 relative luminance) against both the light theme's window colour
#EFEFEF and a dark theme's #323232.  Checked on the committed bitmaps and on a
fresh run of the generator, whose output must also equal the committed files,
so that neither a hand-edited bitmap nor a stale one passes.  The icon comes
as a PNG of each size the desktop looks for, square and of that size, and as
an SVG document.

usage: generated_pictures.py SOURCE-DIR
"""

import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

BACKGROUNDS = {"light #EFEFEF": (0xEF, 0xEF, 0xEF), "dark #323232": (0x32, 0x32, 0x32)}
MINIMUM = 3.0
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def luminance(rgb):
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def read_bmp(path):
    """Rows of (r, g, b), top row first, of an uncompressed 24-bit BMP."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError("%d bits per pixel, compression %d: expected 24, 0" % (bits, compression))
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    if height > 0:
        rows.reverse()
    return rows


def outer_pixels(rows):
    h, w = len(rows), len(rows[0])
    for y in range(h):
        for x in range(w):
            if x in (0, w - 1) or y in (0, h - 1):
                yield (x, y), rows[y][x]


def check_folder(folder, names, what):
    """Failure lines for the pictures in folder."""
    failures = []
    for name in names:
        try:
            rows = read_bmp(os.path.join(folder, name))
        except (OSError, ValueError) as error:
            failures.append("%s %s: %s" % (what, name, error))
            continue
        for label, background in BACKGROUNDS.items():
            worst = min(outer_pixels(rows), key=lambda p: contrast(p[1], background))
            (x, y), rgb = worst
            ratio = contrast(rgb, background)
            if ratio < MINIMUM:
                failures.append("%s %s: pixel %d,%d #%02X%02X%02X has %.2f:1 against %s"
                                % ((what, name, x, y) + rgb + (ratio, label)))
    return failures


def check_icons(folder, what):
    """Failure lines for the icon files in folder."""
    failures = []
    for size in ICON_SIZES:
        name = "q9editor.png" if size == 32 else "q9editor-%d.png" % size
        try:
            data = open(os.path.join(folder, name), "rb").read()
        except OSError as error:
            failures.append("%s %s: %s" % (what, name, error))
            continue
        if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
            failures.append("%s %s: not a PNG" % (what, name))
            continue
        width, height = struct.unpack_from(">II", data, 16)
        if (width, height) != (size, size):
            failures.append("%s %s: %d x %d, expected %d x %d"
                            % (what, name, width, height, size, size))
    try:
        root = ElementTree.parse(os.path.join(folder, "q9editor.svg")).getroot()
        if root.tag != "{http://www.w3.org/2000/svg}svg" or not root.get("viewBox"):
            failures.append("%s q9editor.svg: root %s, viewBox %r: expected an SVG with a viewBox"
                            % (what, root.tag, root.get("viewBox")))
    except (OSError, ElementTree.ParseError) as error:
        failures.append("%s q9editor.svg: %s" % (what, error))
    return failures


def main():
    source = sys.argv[1]
    pictures = os.path.join(source, "pictures")
    names = sorted(n for n in os.listdir(pictures) if n.endswith(".bmp"))
    if len(names) != 21:
        print("FAIL: expected the 21 tile pictures in %s, found %d" % (pictures, len(names)))
        return 1
    failures = check_folder(pictures, names, "committed") + check_icons(pictures, "committed")
    with tempfile.TemporaryDirectory() as fresh:
        subprocess.run([sys.executable, os.path.join(pictures, "make_pictures.py"), fresh],
                       check=True, stdout=subprocess.DEVNULL)
        failures += check_folder(fresh, names, "generated") + check_icons(fresh, "generated")
        for name in sorted(os.listdir(fresh)):
            committed = os.path.join(pictures, name)
            if not os.path.exists(committed):
                failures.append("generated %s is not committed in pictures/" % name)
            elif open(committed, "rb").read() != open(os.path.join(fresh, name), "rb").read():
                failures.append("pictures/%s differs from what the generator draws" % name)
    for line in failures:
        print("FAIL: " + line)
    if failures:
        return 1
    print("the outer pixels of all %d pictures reach %.0f:1 against %s; the icon in %d sizes"
          " and as SVG; the generator draws the committed files"
          % (len(names), MINIMUM, " and ".join(BACKGROUNDS), len(ICON_SIZES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
