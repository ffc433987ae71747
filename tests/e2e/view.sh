#!/bin/bash
# SPDX-License-Identifier: MIT
# The pictures: on a layout holding every code, codes of one object look
# alike, different objects look different and empty tiles show the window's
# background, at the top-left and after dragging both scroll bars to the end.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

make_layout "$FILES/every.bin" 'i'
cp "$FILES/every.bin" "$WORK/every.bin"

start_app "$FILES"
type_in_dialog Open every.bin
wait_main
locate_grid
[ "$GRID_X" -eq "$WX" ] || fail_test "the grid starts at x $GRID_X, not at the window's left edge $WX"
VIEW_TOP=$GRID_Y

# read_tiles NAME RIGHT BOTTOM [--complete]: screenshot, then the pictures of
# the tiles in view, which ends at RIGHT and BOTTOM on screen.
read_tiles() {
    screenshot "$1"
    convert "$SHOTS/$1.png" "rgb:$WORK/shot.rgb"
    # The corner between the scroll bars shows the window's own background.
    python3 "$E2E_DIR/tiles.py" "$WORK/shot.rgb" "$(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*\)x.*/\1/p')" \
        "$GRID_X" "$GRID_Y" "$WX" "$VIEW_TOP" "$2" "$3" \
        $((WX + WW - 4)) $((WY + WH - 4)) "$WORK/pictures.json" "${@:4}" ||
        fail_test "pictures of the $1 view (screenshot $SHOTS/$1.png)"
}

# Where the scroll bars begin is not known yet; they are narrower than 16 px.
read_tiles view-top-left $((WX + WW - 16)) $((WY + WH - 16))

# The sliders lie right after the scroll bars' arrow buttons while the view
# is at the top-left.
xdotool mousemove $((WX + WW - 7)) $((VIEW_TOP + 30)) mousedown 1 \
    mousemove $((WX + WW - 7)) $((VIEW_TOP + 300)) mousemove $((WX + WW - 7)) 1020 mouseup 1
xdotool mousemove $((WX + 40)) $((WY + WH - 7)) mousedown 1 \
    mousemove $((WX + 400)) $((WY + WH - 7)) mousemove 1275 $((WY + WH - 7)) mouseup 1
say "dragged both scroll bars to their ends"
hover $((WX + WW - 30)) $((WY + WH - 30))
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}4095, which is object nº 255()" ] ||
    fail_test "the view's bottom-right corner: expected tile 4095, the caption says '$HOVER_CAPTION'"
locate_grid
# Scrolled to the end, the grid ends where the view does.
view_right=$((GRID_X + 64 * TILE)) view_bottom=$((GRID_Y + 64 * TILE))
((view_right <= WX + WW - 8 && view_right > WX + WW - 30 &&
    view_bottom <= WY + WH - 8 && view_bottom > WY + WH - 30)) ||
    fail_test "scrolled to the end, the grid ends at $view_right,$view_bottom; the window at $((WX + WW)),$((WY + WH))"
say "the view ends at $view_right,$view_bottom: scroll bars of $((WX + WW - view_right)) and $((WY + WH - view_bottom)) px"

read_tiles view-bottom-right "$view_right" "$view_bottom" --complete

close_window "$MAIN"
expect_exit 0
cmp -s "$FILES/every.bin" "$WORK/every.bin" || fail_test "every.bin was changed"
say "passed"
