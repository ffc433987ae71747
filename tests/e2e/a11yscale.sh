#!/bin/bash
# SPDX-License-Identifier: MIT
# A screen reader that points and clicks by position finds the tiles at
# scales 1, 1.5 and 2: each cell's extents over AT-SPI are the device pixels
# it is drawn on, getAccessibleAtPoint at a tile's middle on the screen
# returns that tile's cell, and a click at the middle of the reported
# extents of 20 random cells changes those cells and no other (every byte of
# the saved file compared). The grid's place on the screen is found with the
# pointer and the caption, as a person finds it.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_own_bus "$@"
# Room for the window at scale 2.
export XVFB_SCREEN=2960x2100x24
e2e_init "$@"
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' || fail_test "python3-pyatspi is not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

make_layout "$FILES/places.bin" '(i * 11) % 37 + 1'
cp "$FILES/places.bin" "$WORK/places.bin"

px() { python3 -c "import math; print(math.ceil(24 * $SCALE))"; }

for SCALE in ${E2E_SCALES:-1 1.5 2}; do
    export QT_SCALE_FACTOR=$SCALE
    TILE=$(px)
    cp "$WORK/places.bin" "$FILES/places.bin"
    start_app "$FILES"
    type_in_dialog Open places.bin
    wait_main
    focus "$MAIN"
    # The picker has the focus at the start.
    xdotool key ctrl+a
    xdotool type --delay 15 "3A - Ring"
    xdotool key Return
    locate_grid
    # 20 tiles in view, below the picker's rows, by a seed of the scale.
    rows=$(((WY + WH - GRID_Y) / TILE - 2)) columns=$(((WX + WW - GRID_X) / TILE - 2))
    mapfile -t tiles < <(python3 -c "
import random
r = random.Random('$SCALE')
cells = [row * 64 + column for row in range(3, $rows) for column in range($columns)]
print('\n'.join(str(t) for t in r.sample(cells, 20)))")
    points=()
    for tile in "${tiles[@]}"; do
        tile_point "$tile"
        points+=("$tile:$TX,$TY")
    done
    "$PYTHON" "$E2E_DIR/a11y.py" places "$SCALE" "${points[@]}" >"$WORK/centres.txt" ||
        fail_test "scale $SCALE: the cells' places over AT-SPI"
    say "scale $SCALE: 20 cells report their device pixels, and the table finds each at its middle"
    placed=()
    while read -r tile cx cy; do
        xdotool mousemove "$cx" "$cy" click 1
        sleep 0.05
        placed+=("$tile=0x3A")
    done <"$WORK/centres.txt"
    screenshot "clicked-$SCALE"
    xdotool key ctrl+s
    confirm_box
    expect_layout "$FILES/places.bin" "$WORK/places.bin" "${placed[@]}"
    say "scale $SCALE: a click at each reported middle placed on that tile alone"
    close_window "$MAIN"
    expect_exit 0
done
say "passed"
