#!/bin/bash
# SPDX-License-Identifier: MIT
# The grid: the caption names the tile under the pointer and its object, a
# click places the picker's object without touching the caption, and Ctrl+S
# writes just that byte.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

layout=$FILES/stage.bin
# Labels of both lists' kinds: the picker's 0x4A differs from the caption's,
# and codes past 0x4D have none.
make_layout "$layout" '{100: 0x25, 101: 0x4A, 102: 0x4D, 103: 0x4E, 104: 0xFF, 4095: 0x3A}.get(i, 0)'
cp "$layout" "$WORK/original.bin"

start_app "$FILES"
type_in_dialog Open "$layout"
wait_main
screenshot grid-start

locate_grid
[ "$GRID_X" -eq "$WX" ] || fail_test "the grid starts at x $GRID_X, not at the window's left edge $WX"
MENU_HEIGHT=$((GRID_Y - WY))
((MENU_HEIGHT > 0 && MENU_HEIGHT < 60)) || fail_test "the grid starts $MENU_HEIGHT px below the window's top"
say "the grid starts below a menu bar of $MENU_HEIGHT px"

hover_tile 70
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}70, which is object nº 0(0 - Empty Tile)" ] ||
    fail_test "tile 70: caption '$HOVER_CAPTION'"

# Tiles 100 to 104 lie just right of the view; the wheel brings them in.
xdotool mousemove $((WX + 400)) $((WY + 200)) click --repeat 3 7
locate_grid
tile_point 104
((TX < WX + WW - 30)) || fail_test "after scrolling right tile 104 is still out of view (x $TX)"

while IFS='|' read -r index expected; do
    hover_tile "$index"
    say "tile $index: '$HOVER_CAPTION'"
    [ "$HOVER_CAPTION" = "${HOVER_PREFIX}$expected" ] ||
        fail_test "tile $index: expected '${HOVER_PREFIX}$expected', saw '$HOVER_CAPTION'"
done <<'EOF'
100|100, which is object nº 37(25 - Bumper)
101|101, which is object nº 74(4A - Glass (4 hits))
102|102, which is object nº 77(4D - Glass (1 hits))
103|103, which is object nº 78()
104|104, which is object nº 255()
36|36, which is object nº 0(0 - Empty Tile)
EOF

hover_tile 100
caption | od -An -tx1 | tr -d '\n' | grep -q ' 6e c2 ba 20 33 37' ||
    fail_test "the caption does not hold 'nº' as UTF-8 c2 ba: $(caption | od -An -tx1)"
say "the caption holds 'nº' as the bytes 6e c2 ba"
screenshot grid-hover

# Back to the top-left, where the picker is.
xdotool mousemove $((WX + 400)) $((WY + 200)) click --repeat 10 6
locate_grid
if [ "$GRID_X" -ne "$WX" ] || [ "$GRID_Y" -ne "$((WY + MENU_HEIGHT))" ]; then
    fail_test "scrolling back left did not bring tile 0 back to the corner"
fi

# type_in_picker TEXT: replaces the text in the picker's field with TEXT.
type_in_picker() {
    click_picker
    xdotool key ctrl+a
    xdotool type --delay 15 "$1"
    say "typed '$1' into the picker"
}

type_in_picker '3A - Ring'

hover_tile 200
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}200, which is object nº 0(0 - Empty Tile)" ] ||
    fail_test "tile 200 before the click: '$HOVER_CAPTION'"
click_tile 200
# The click has been handled (the tile shows its new picture) and the pointer
# has not moved: the caption still names the old object.
[ "$(caption)" = "$HOVER_CAPTION" ] || fail_test "the click changed the caption to '$(caption)'"
say "clicked tile 200: its picture changed, the caption did not"
screenshot grid-placed

hover_tile 201
hover_tile 200
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}200, which is object nº 58(3A - Ring)" ] ||
    fail_test "tile 200 after the click: '$HOVER_CAPTION'"
say "tile 200 after moving away and back: '$HOVER_CAPTION'"

# Text that names no object leaves the picker on the last one.
type_in_picker 'no such object'
click_tile 202
hover_tile 201
hover_tile 202
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}202, which is object nº 58(3A - Ring)" ] ||
    fail_test "tile 202 placed after typing an unknown name: '$HOVER_CAPTION'"
say "after typing an unknown name the picker still places 3A: '$HOVER_CAPTION'"

focus "$MAIN"
xdotool key ctrl+s
confirm_box
expect_layout "$layout" "$WORK/original.bin" 200=0x3A 202=0x3A
expect_listing "$FILES" stage.bin

close_window "$MAIN"
expect_exit 0
expect_layout "$layout" "$WORK/original.bin" 200=0x3A 202=0x3A
say "passed"
