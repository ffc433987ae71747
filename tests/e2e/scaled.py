# SPDX-License-Identifier: MIT
"""Pictures, layout and screenshot reading for the test of the tile grid under
a scale factor (scale.sh).

    scaled.py pictures FOLDER NAME...
                                  the 21 picture files, named in the order the
                                  program loads them: one colour each, with a
                                  checkered middle in a lighter shade
    scaled.py layout FILE         tile i shows class (column % 3) + 3 * (row % 3)
    scaled.py read SHOT.rgb SCREEN_WIDTH SCALE VIEW_LEFT X0 Y0 X1 Y1
    scaled.py offset ...          the same with the middle row and column only

read looks at the box X0,Y0 - X1,Y1 of the screen, which lies wholly inside
the grid: every pixel there must show one of the pictures' colours (a pixel of
the window's background is a seam, any other colour a blend), every tile must
be as wide and as high as the scale makes it, the classes must follow each
other as the layout has them, and at a whole scale every tile must be its
picture with each pixel a square of SCALE x SCALE. It prints the tile edges
met by the box's middle row and column ("v X LEFT RIGHT", "h Y ABOVE BELOW":
X or Y is the first device pixel of the second tile, LEFT and the others are
classes) and "offset N", the view's horizontal scroll in logical pixels
modulo 24 (VIEW_LEFT is the screen x of the view's left edge).
"""

import struct
import sys

TILE = 24
# Nine classes, one picture each: codes 39 to 47 have pictures of their own,
# in the files 3 to 11 of the picture set.
CODES = list(range(39, 48))
BASE = [(200, 30, 30), (30, 160, 30), (30, 30, 200), (200, 160, 0), (160, 0, 160),
        (0, 150, 160), (120, 70, 20), (90, 90, 90), (0, 0, 0)]


def shade(colour):
    return tuple(min(255, c + 70) for c in colour)


def file_colour(index):
    if 3 <= index < 12:
        return BASE[index - 3]
    return (250, 250, 40 + index)  # not shown by the layout


def patterned(x, y):
    return 6 <= x <= 17 and 6 <= y <= 17 and (x + y) % 2 == 1


def write_bmp(path, colour):
    rows = []
    for y in range(TILE - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(TILE):
            r, g, b = shade(colour) if patterned(x, y) else colour
            row += bytes((b, g, r))
        rows.append(row)
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, TILE, TILE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + pixels)


def tile_class(index):
    return (index % 64) % 3 + 3 * ((index // 64) % 3)


def read(shot, width, scale, view_left, x0, y0, x1, y1, whole_box=True):
    data = open(shot, "rb").read()
    classes = {}
    for k, colour in enumerate(BASE):
        classes[bytes(colour)] = k
        classes[bytes(shade(colour))] = k

    def at(x, y):
        i = (y * width + x) * 3
        return data[i:i + 3]

    problems = []
    # Every pixel of the box: a seam or a blend shows at once.
    for y in range(y0, y1) if whole_box else ():
        row = data[(y * width + x0) * 3:(y * width + x1) * 3]
        for x in range(x1 - x0):
            if row[x * 3:x * 3 + 3] not in classes:
                problems.append(f"pixel {x0 + x},{y} is #{row[x * 3:x * 3 + 3].hex()}, "
                                "no picture's colour")
                break
        if len(problems) > 10:
            break

    size = TILE * scale
    whole = abs(size - round(size)) < 1e-9

    def runs(values):
        """(start, length, class) of each run of one class along a line."""
        out = []
        for i, value in enumerate(values):
            if out and out[-1][2] == value:
                out[-1][1] += 1
            else:
                out.append([i, 1, value])
        return out

    def check_line(name, values, origin, step):
        found = runs(values)
        edges = []
        for n, (start, length, k) in enumerate(found):
            inner = 0 < n < len(found) - 1
            if inner and whole and length != round(size):
                problems.append(f"{name}: a tile {length} px long at {origin + start}, "
                                f"expected {round(size)}")
            if n > 0:
                before = found[n - 1][2]
                if step == 1:
                    expected = before - 2 if before % 3 == 2 else before + 1
                else:
                    expected = before - 6 if before >= 6 else before + 3
                if k != expected:
                    problems.append(f"{name}: class {k} follows class {before} at "
                                    f"{origin + start}")
                edges.append((origin + start, before, k))
        return found, edges

    ym, xm = (y0 + y1) // 2, (x0 + x1) // 2
    row_runs, vertical = check_line(f"row {ym}", [classes.get(at(x, ym), -1)
                                                  for x in range(x0, x1)], x0, 1)
    column_runs, horizontal = check_line(f"column {xm}", [classes.get(at(xm, y), -1)
                                                          for y in range(y0, y1)], y0, 3)

    # At a whole scale a tile is its picture, each pixel a square.
    if abs(scale - round(scale)) < 1e-9 and len(row_runs) > 2 and len(column_runs) > 2:
        s = round(scale)
        left, top = x0 + row_runs[1][0], y0 + column_runs[1][0]
        k = classes.get(at(left, top), -1)
        wrong = 0
        for dy in range(round(size)):
            for dx in range(round(size)):
                expected = shade(BASE[k]) if patterned(dx // s, dy // s) else BASE[k]
                if at(left + dx, top + dy) != bytes(expected):
                    wrong += 1
        if wrong:
            problems.append(f"the tile at {left},{top}: {wrong} device pixels differ from its "
                            f"picture scaled {s} times")

    for x, before, k in vertical:
        print(f"v {x} {before} {k}")
    for y, before, k in horizontal:
        print(f"h {y} {before} {k}")
    if vertical:
        first = vertical[0][0]
        print(f"offset {(-int((first - view_left) // scale)) % TILE}")
    if problems:
        print("\n".join(problems[:20]), file=sys.stderr)
        sys.exit(1)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "pictures":
        for index, name in enumerate(args[1:]):
            write_bmp(f"{args[0]}/{name}", file_colour(index))
    elif command == "layout":
        open(args[0], "wb").write(bytes(CODES[tile_class(i)] for i in range(4096)))
    elif command in ("read", "offset"):
        shot, width, scale, view_left, x0, y0, x1, y1 = args
        read(shot, int(width), float(scale), int(view_left), int(x0), int(y0), int(x1), int(y1),
             command == "read")
    elif command == "class":
        print(tile_class(int(args[0])))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
