#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where Tiled draws a tile of the codes tileset on a screenshot, and which
tiles of the map look different on two screenshots.

  onscreen.py SHOT TILESET CODE   "X,Y" of the top-left corner of each place
                                  where the tile of CODE is drawn at 100 %,
                                  one a line
  onscreen.py changed BEFORE AFTER X Y TOP LEFT BOTTOM RIGHT
                                  "ROW,COLUMN" of each tile of the map in rows
                                  TOP to BOTTOM and columns LEFT to RIGHT
                                  whose picture differs between the two
                                  screenshots, the map's top-left corner at
                                  X,Y on both, at 100 %; one a line

A tile is its inner part: its border is left out, where Tiled's grid lines
fall and where the frame of a neighbour's highlight may reach.
"""

import subprocess
import sys

SIDE = 24
BORDER = 2


def rgb(path):
    size = subprocess.check_output(["identify", "-format", "%w %h", path]).split()
    return int(size[0]), subprocess.check_output(["convert", path, "-alpha", "off", "rgb:-"])


def inner_row(pixels, width, x, y):
    at = (y * width + x + BORDER) * 3
    return pixels[at:at + (SIDE - 2 * BORDER) * 3]


def find(shot, tileset, code):
    shot_width, screen = rgb(shot)
    tileset_width, tiles = rgb(tileset)
    left, top = (code % 16) * SIDE, (code // 16) * SIDE

    def tile_row(y):
        return inner_row(tiles, tileset_width, left, top + y)

    needle = tile_row(SIDE // 2)
    at = screen.find(needle)
    while at >= 0:
        if at % 3 == 0:
            x, y = (at // 3) % shot_width - BORDER, (at // 3) // shot_width - SIDE // 2
            if all(inner_row(screen, shot_width, x, y + r) == tile_row(r)
                   for r in range(BORDER, SIDE - BORDER)):
                print("%d,%d" % (x, y))
        at = screen.find(needle, at + 1)


def changed(before, after, x, y, top, left, bottom, right):
    width, old = rgb(before)
    new_width, new = rgb(after)
    if new_width != width or len(new) != len(old):
        sys.exit("%s and %s are not of one size" % (before, after))
    for row in range(top, bottom + 1):
        for column in range(left, right + 1):
            tile_x, tile_y = x + column * SIDE, y + row * SIDE
            if any(inner_row(old, width, tile_x, tile_y + r) !=
                   inner_row(new, width, tile_x, tile_y + r) for r in range(BORDER, SIDE - BORDER)):
                print("%d,%d" % (row, column))


def main():
    if sys.argv[1] == "changed":
        changed(sys.argv[2], sys.argv[3], *(int(a) for a in sys.argv[4:10]))
    else:
        find(sys.argv[1], sys.argv[2], int(sys.argv[3]))


if __name__ == "__main__":
    main()
