# SPDX-License-Identifier: MIT
"""Reads the tiles of a layout whose tile i holds code i % 256 off a screenshot
and checks which codes share a picture.

    tiles.py SHOT.rgb SCREEN_WIDTH GRID_X GRID_Y VIEW_X0 VIEW_Y0 VIEW_X1 VIEW_Y1 \
             BACKGROUND_X BACKGROUND_Y STATE.json [--complete]

SHOT.rgb is the screen as raw RGB. Only tiles wholly inside the view and clear
of the picker are read. STATE.json carries the pictures seen so far from one
view to the next; --complete checks that every code has been seen.
"""

import json
import os
import sys

TILE = 24
# The picker's place on the grid.
PICKER = (8, 16, 8 + 89, 16 + 21)

# Codes that show one picture among them; every other code from 39 to 65 has
# a picture of its own.
SHARED = {
    "empty": [0],
    "block": list(range(1, 37)),
    "bumper": [37, 50, 51],
    "question mark": [38, 49] + list(range(52, 58)) + list(range(66, 256)),
}
OWN = [c for c in range(39, 66) if not any(c in codes for codes in SHARED.values())]


def main():
    args = sys.argv[1:]
    complete = args[-1:] == ["--complete"]
    if complete:
        args = args[:-1]
    (shot, width, grid_x, grid_y, x0, y0, x1, y1, bg_x, bg_y, state_path) = args
    width, grid_x, grid_y = int(width), int(grid_x), int(grid_y)
    x0, y0, x1, y1, bg_x, bg_y = map(int, (x0, y0, x1, y1, bg_x, bg_y))
    data = open(shot, "rb").read()

    def pixel(x, y):
        at = (y * width + x) * 3
        return data[at:at + 3]

    def picture(left, top):
        return b"".join(data[((top + r) * width + left) * 3:((top + r) * width + left + TILE) * 3]
                        for r in range(TILE))

    state = {}
    if os.path.exists(state_path):
        state = json.load(open(state_path))
    seen = {int(code): bytes.fromhex(p) for code, p in state.items()}

    problems = []
    read = 0
    for index in range(4096):
        left = grid_x + TILE * (index % 64)
        top = grid_y + TILE * (index // 64)
        if left < x0 or top < y0 or left + TILE > x1 or top + TILE > y1:
            continue
        px, py = left - grid_x, top - grid_y
        if px < PICKER[2] and px + TILE > PICKER[0] and py < PICKER[3] and py + TILE > PICKER[1]:
            continue
        code = index % 256
        shown = picture(left, top)
        read += 1
        if code in seen and seen[code] != shown:
            problems.append(f"tile {index}: code {code} looks unlike another tile of code {code}")
        seen.setdefault(code, shown)

    background = pixel(bg_x, bg_y) * (TILE * TILE)
    if 0 in seen and seen[0] != background:
        problems.append("an empty tile does not show the window's background")

    group_picture = {}
    for name, codes in SHARED.items():
        pictures = {seen[c] for c in codes if c in seen}
        if len(pictures) > 1:
            problems.append(f"the {name} codes show {len(pictures)} different pictures")
        if pictures:
            group_picture[name] = pictures.pop()
    for code in OWN:
        if code in seen:
            group_picture[f"code {code}"] = seen[code]
    names = list(group_picture)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            if group_picture[a] == group_picture[b]:
                problems.append(f"{a} and {b} show the same picture")
    for name, shown in group_picture.items():
        if name != "empty" and shown == background:
            problems.append(f"{name} shows only the background")

    json.dump({str(c): p.hex() for c, p in seen.items()}, open(state_path, "w"))
    missing = [c for c in range(256) if c not in seen]
    print(f"read {read} tiles; codes seen so far: {256 - len(missing)} of 256")
    if complete and missing:
        problems.append(f"codes never seen: {missing}")
    if problems:
        print("\n".join(problems[:20]), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
