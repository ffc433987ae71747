#!/bin/bash
# SPDX-License-Identifier: MIT
# The grid from the keyboard alone: the open dialog answered by typing, the
# ring chosen in the picker by its label, Tab to the grid, the tile cursor
# moved with the arrows, Home, End, Ctrl+Home, Ctrl+End and Page Up/Down,
# each move naming the cursor's tile in the caption, Space and Return placing
# the ring, the view following the cursor with its focus frame, Ctrl+S, and
# the bytes compared. The pointer is only parked off the window at the start,
# and clicks the scroll bar once, which leaves the keyboard on the grid.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

make_layout "$FILES/keys.bin" '(i * 7) % 37'
cp "$FILES/keys.bin" "$WORK/keys.bin"
start_app "$FILES"
type_in_dialog Open keys.bin
wait_main
focus "$MAIN"

# wait_tile INDEX: the caption names tile INDEX.
wait_tile() {
    local i
    for ((i = 0; i < 100; i++)); do
        if [[ $(caption) =~ $TILE_RE ]] && [ "${BASH_REMATCH[1]}" = "$1" ]; then
            return 0
        fi
        sleep 0.05
    done
    fail_test "expected the caption to name tile $1, it says '$(caption)'"
}

# keys EXPECTED KEY...: presses the keys; the caption then names EXPECTED.
keys() {
    local expected=$1
    shift
    xdotool key --delay 30 "$@"
    wait_tile "$expected"
    say "keys $*: the caption names tile $expected"
}

# frame_pixels NAME X Y W H: how many pixels of the box X,Y W x H of the
# window show the focus frame's colour: the highlight of Qt's own palette,
# which the window has with no desktop of its own.
FRAME_COLOUR='#308CC6'
frame_pixels() {
    import -window "$MAIN" "$SHOTS/$1.png"
    convert "$SHOTS/$1.png" -crop "${4}x${5}+$2+$3" +repage -fill white -opaque "$FRAME_COLOUR" \
        -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}
# Left of the picker, where tile 0's frame has its left side; and the view's
# bottom-right corner above the scroll bars, where tile 4095's is.
top_left() { frame_pixels "$1" 0 0 7 80; }
# cursor_digest: a digest of the window's pixels inside the box of the focus
# frame's colour, the cursor's tile.
cursor_digest() {
    local box
    import -window "$MAIN" "$WORK/cursor.png"
    box=$(convert "$WORK/cursor.png" -fill black +opaque "$FRAME_COLOUR" -fill white \
        -opaque "$FRAME_COLOUR" -trim -format '%wx%h%X%Y' info:)
    convert "$WORK/cursor.png" -crop "$box" +repage rgb:- | md5sum | cut -d' ' -f1
}
bottom_right() { frame_pixels "$1" $((WW - 60)) $((WH - 60)) 44 44; }

[ "$(top_left unfocused)" = 0 ] || fail_test "a focus frame before the grid has the focus"
# The picker has the focus at the start: its text replaced by a label.
xdotool key ctrl+a
xdotool type --delay 15 "3A - Ring"
xdotool key Tab
# The known effect of Tab: the frame shows on tile 0. The focus alone names
# nothing.
for ((i = 0; i < 100; i++)); do
    seen=$(top_left focused)
    ((seen > 0)) && break
    sleep 0.05
done
((seen > 0)) || fail_test "no focus frame on tile 0 once the grid has the focus"
[ "$(caption)" = "$START_CAPTION" ] || fail_test "Tab to the grid changed the caption to '$(caption)'"
say "focus frame on tile 0: $seen pixels"

keys 1 Right
keys 3 Right Right
keys 131 Down Down
keys 130 Left
# Space places the ring; like a click it leaves the caption as it was.
# Its known effect: the ring shows inside the frame.
before=$(caption)
tile=$(cursor_digest)
xdotool key space
for ((i = 0; i < 100; i++)); do
    [ "$(cursor_digest)" != "$tile" ] && break
    sleep 0.05
done
[ "$(cursor_digest)" != "$tile" ] || fail_test "Space placed nothing in the frame"
[ "$(caption)" = "$before" ] || fail_test "Space changed the caption to '$(caption)'"
keys 191 End
xdotool key Return
keys 128 Home
keys 64 Up
# Moves beyond the grid's edges stay where they are; the next move shows it.
keys 0 Up Up
keys 0 Left
keys 1 Right
keys 63 End
keys 63 Right
keys 62 Left
keys 4095 ctrl+End
# The view has followed the cursor to the bottom-right corner.
seen=$(bottom_right bottom-right)
((seen > 0)) || fail_test "no focus frame in the view's bottom-right corner after Ctrl+End"
[ "$(top_left bottom-right)" = 0 ] || fail_test "the frame is still at tile 0 after Ctrl+End"
say "focus frame in the bottom-right corner: $seen pixels"
xdotool key space
keys 4095 Down
keys 4094 Left
keys 0 ctrl+Home
# A page is the rows in view: the 500 px window shows 19 whole rows.
xdotool key Page_Down
for ((i = 0; i < 100; i++)); do
    [[ $(caption) =~ $TILE_RE ]] && [ "${BASH_REMATCH[1]}" != 0 ] && break
    sleep 0.05
done
[[ $(caption) =~ $TILE_RE ]] || fail_test "Page Down: caption '$(caption)'"
page=${BASH_REMATCH[1]}
((page % 64 == 0 && page / 64 >= 15 && page / 64 <= 20)) ||
    fail_test "Page Down from tile 0 went to tile $page"
say "Page Down: tile $page, $((page / 64)) rows down"
keys $((page * 2)) Page_Down
keys "$page" Page_Up
keys 0 Page_Up
keys 0 Page_Up
keys 64 Down

# A click on the vertical scroll bar's down arrow scrolls the view by a
# step (its known effect: the window shows another picture) and leaves the
# keyboard on the grid: the frame of tile 64 still shows, and Space places.
view() { import -window "$MAIN" rgb:- | md5sum; }
before=$(view)
xdotool mousemove $((WX + WW - 7)) $((WY + WH - 16 - 7)) click 1
for ((i = 0; i < 100; i++)); do
    [ "$(view)" != "$before" ] && break
    sleep 0.05
done
[ "$(view)" != "$before" ] || fail_test "the click on the scroll bar's arrow did not scroll"
xdotool mousemove 0 0
seen=$(top_left after-scroll-bar)
((seen > 0)) || fail_test "the focus frame went with a click on the scroll bar"
say "focus frame after a click on the scroll bar: $seen pixels (screenshot after-scroll-bar.png)"
xdotool key space

# Tab leaves the grid: the frame goes.
xdotool key Tab
for ((i = 0; i < 100; i++)); do
    [ "$(top_left unfocused-again)" = 0 ] && break
    sleep 0.05
done
[ "$(top_left unfocused-again)" = 0 ] || fail_test "the focus frame stays after Tab left the grid"

xdotool key ctrl+s
confirm_box
expect_layout "$FILES/keys.bin" "$WORK/keys.bin" 64=0x3A 130=0x3A 191=0x3A 4095=0x3A
close_window "$MAIN"
expect_exit 0
say "passed"
