#!/bin/bash
# SPDX-License-Identifier: MIT
# The caption follows what lies under the pointer when the view moves under
# it or a window over it goes, without the pointer moving: after one notch of
# the wheel, after Page Down on the grid, after a drag of the scroll bar's
# slider that ends over the grid, after the picker's list closes on the
# entry clicked, after "Layout saved!" closes on its OK. Each time the
# caption must name the tile under the pointer; a click there then changes
# that tile and no other (every byte of the saved file is compared), and the
# grid found on the screen afterwards puts the pointer on that tile. A click
# on a scroll bar, where the pointer is off the grid, leaves the caption as
# it was.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
start_openbox

make_layout "$FILES/caption.bin" '(i * 7) % 37 + 1'
cp "$FILES/caption.bin" "$WORK/caption.bin"
PLACED=()
start_app "$FILES"
type_in_dialog Open caption.bin
wait_main
# The window's own area, without openbox's frame: MW_X, MW_Y, MW_W, MW_H.
window_geometry "$MAIN" MW
locate_grid
focus "$MAIN"
# The ring, so that every placement shows.
click_picker
xdotool key ctrl+a
xdotool type --delay 15 "3A - Ring"
xdotool key Return

caption_tile() {
    [[ $(caption) =~ $TILE_RE ]] || fail_test "the caption names no tile: '$(caption)'"
    echo "${BASH_REMATCH[1]}"
}

# caption_changes_from TILE STEP: waits until the caption names another tile
# than TILE; sets NAMED.
caption_changes_from() {
    local i
    for ((i = 0; i < 100; i++)); do
        NAMED=$(caption_tile)
        [ "$NAMED" != "$1" ] && return 0
        sleep 0.05
    done
    fail_test "$2: the caption still names tile $1, which is no longer under the pointer"
}

# click_here_and_check X Y STEP: the pointer rests at X,Y, where the caption
# names tile NAMED. A click there places the ring on NAMED alone, and the
# grid found anew puts X,Y on NAMED.
click_here_and_check() {
    local x=$1 y=$2 step=$3 under
    # Apart from the last click by more than the double-click time.
    sleep 0.6
    xdotool click 1
    PLACED+=("$NAMED=0x3A")
    focus "$MAIN"
    xdotool key ctrl+s
    confirm_box
    expect_layout "$FILES/caption.bin" "$WORK/caption.bin" "${PLACED[@]}"
    locate_grid
    under=$(((y - GRID_Y) / TILE * 64 + (x - GRID_X) / TILE))
    [ "$under" = "$NAMED" ] ||
        fail_test "$step: the caption named tile $NAMED, the pointer at $x,$y lies on tile $under"
    say "$step: the caption named tile $NAMED, under the pointer; the click changed it alone"
}

say "--- one notch of the wheel"
hover_tile 200
PX=$TX PY=$TY
xdotool click 5
caption_changes_from 200 "one notch of the wheel"
screenshot wheel
click_here_and_check "$PX" "$PY" "one notch of the wheel"

say "--- Page Down on the grid"
# Back to the top, where the picker is; Tab brings the cursor's tile, the
# first, into view.
xdotool click 4
locate_grid
click_picker
xdotool key Tab
locate_grid
hover_tile 330
PX=$TX PY=$TY
xdotool key Page_Down
caption_changes_from 330 "Page Down on the grid"
screenshot page-down
click_here_and_check "$PX" "$PY" "Page Down on the grid"

say "--- a click on the scroll bar leaves the caption"
hover_tile 400
before=$(caption)
xdotool mousemove $((MW_X + MW_W - 7)) $((MW_Y + MW_H - 60)) click 1
sleep 0.5
screenshot scroll-bar-click
[ "$(caption)" = "$before" ] ||
    fail_test "a click on the scroll bar, off the grid, changed the caption to '$(caption)'"
locate_grid

say "--- a drag of the slider that ends over the grid"
xdotool mousemove $((WX + 400)) $((WY + 200)) click --repeat 10 4
locate_grid
hover_tile 404
named_before=$(caption_tile)
PX=$TX PY=$TY
# The horizontal slider, dragged to the right and let go over the grid.
xdotool mousemove $((MW_X + 40)) $((MW_Y + MW_H - 7)) mousedown 1 \
    mousemove $((MW_X + 140)) $((MW_Y + MW_H - 7)) mousemove "$PX" "$PY" mouseup 1
caption_changes_from "$named_before" "a drag of the slider"
screenshot slider
click_here_and_check "$PX" "$PY" "a drag of the slider"

say "--- the picker's list closes on the entry clicked"
# Back to the top-left, where the picker is.
xdotool mousemove $((WX + 400)) $((WY + 200)) click --repeat 20 4 click --repeat 40 6
locate_grid
((GRID_X == MW_X)) || fail_test "the view did not scroll back to the left: tile 0 at $GRID_X"
xdotool mousemove $((GRID_X + 8 + 80)) $((GRID_Y + 16 + 10)) click 1
wait_popup
# The bottom row, the ring, over the grid; the caption named the tile under
# the arrow button before.
named_before=$(caption_tile)
PX=$((POPUP_X + 40)) PY=$((POPUP_Y + POPUP_H - 8))
xdotool mousemove "$PX" "$PY" click 1
wait_gone "$POPUP_ID"
caption_changes_from "$named_before" "the list's closing"
screenshot list-closed
click_here_and_check "$PX" "$PY" "the list's closing"

say "--- \"Layout saved!\" closes on its OK"
hover_tile 70
focus "$MAIN"
xdotool key ctrl+s
box=$(wait_window "$APP_TITLE" DIALOG)
window_geometry "$box" BOX
PX=$((BOX_X + BOX_W - 50)) PY=$((BOX_Y + BOX_H - 23))
xdotool mousemove "$PX" "$PY" click 1
wait_gone "$box"
caption_changes_from 70 "the box's closing"
screenshot box-closed
click_here_and_check "$PX" "$PY" "the box's closing"

close_window "$MAIN"
expect_exit 0
say "passed"
