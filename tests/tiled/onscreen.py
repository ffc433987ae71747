#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where Tiled draws a tile of the codes tileset on a screenshot.

  onscreen.py SHOT TILESET CODE   "X,Y" of the top-left corner of each place
                                  where the tile of CODE is drawn at 100 %,
                                  one a line

A place matches when every inner row of the tile (its border left out,
where Tiled's grid lines fall) is on the screen pixel for pixel.
"""

import subprocess
import sys

SIDE = 24


def rgb(path):
    size = subprocess.check_output(["identify", "-format", "%w %h", path]).split()
    return int(size[0]), subprocess.check_output(["convert", path, "-alpha", "off", "rgb:-"])


def main():
    shot, tileset, code = sys.argv[1], sys.argv[2], int(sys.argv[3])
    shot_width, screen = rgb(shot)
    tileset_width, tiles = rgb(tileset)
    left, top = (code % 16) * SIDE, (code // 16) * SIDE

    def tile_row(y):
        at = ((top + y) * tileset_width + left + 2) * 3
        return tiles[at:at + (SIDE - 4) * 3]

    def screen_row(x, y):
        at = (y * shot_width + x + 2) * 3
        return screen[at:at + (SIDE - 4) * 3]

    needle = tile_row(SIDE // 2)
    at = screen.find(needle)
    while at >= 0:
        if at % 3 == 0:
            x, y = (at // 3) % shot_width - 2, (at // 3) // shot_width - SIDE // 2
            if all(screen_row(x, y + r) == tile_row(r) for r in range(2, SIDE - 2)):
                print("%d,%d" % (x, y))
        at = screen.find(needle, at + 1)


if __name__ == "__main__":
    main()
