#!/bin/bash
# SPDX-License-Identifier: MIT
# The grid under Qt's scale factors 1, 1.25, 1.5, 2 and 3: the device pixels
# drawn for each tile are the ones that name it in the caption and that a
# click places on, with no seam and no blended pixel, at the top-left and
# after scrolling by a little; at whole scales each picture pixel is a square.
# The pictures are plain ones of the test's own, so that every tile can be
# told from its neighbours by colour.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
# Room for the window at scale 3.
export XVFB_SCREEN=2960x2100x24
e2e_init "$@"

# The program in a folder of its own, beside the test's pictures.
mkdir "$WORK/app"
cp "$APP" "$WORK/app/q9editor"
APP=$WORK/app/q9editor
python3 "$E2E_DIR/scaled.py" pictures "$WORK/app" "${PICTURES[@]}"
python3 "$E2E_DIR/scaled.py" layout "$FILES/classes.bin"
cp "$FILES/classes.bin" "$WORK/classes.bin"
SCREEN_WIDTH=$(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*\)x.*/\1/p')

class_of() { python3 "$E2E_DIR/scaled.py" class "$1"; }

# px LOGICAL: the device length of a logical length at the scale, rounded up.
px() { python3 -c "import math, sys; print(math.ceil($1 * $SCALE))"; }

# read_view NAME [offset]: reads the box of the view clear of the picker and the
# scroll bars; sets EDGES_V, EDGES_H (lines "position before after") and
# OFFSET.
read_view() {
    # Drags end before the view has been redrawn: wait for two screenshots
    # in a row to agree.
    local i previous='' now
    for ((i = 0; i < 40; i++)); do
        now=$(import -window "$MAIN" rgb:- | md5sum)
        [ "$now" = "$previous" ] && break
        previous=$now
        sleep 0.1
    done
    screenshot "scale-$SCALE-$1"
    convert "$SHOTS/scale-$SCALE-$1.png" "rgb:$WORK/shot.rgb"
    local out
    out=$(python3 "$E2E_DIR/scaled.py" "${2:-read}" "$WORK/shot.rgb" "$SCREEN_WIDTH" "$SCALE" "$WX" \
        "$BOX_X0" "$BOX_Y0" "$BOX_X1" "$BOX_Y1") ||
        fail_test "the $1 view at scale $SCALE (screenshot $SHOTS/scale-$SCALE-$1.png)"
    EDGES_V=$(sed -n 's/^v //p' <<<"$out")
    EDGES_H=$(sed -n 's/^h //p' <<<"$out")
    OFFSET=$(sed -n 's/^offset //p' <<<"$out")
    say "scale $SCALE, $1 view: $(wc -l <<<"$EDGES_V") column and $(wc -l <<<"$EDGES_H") row edges read, scrolled by $OFFSET px modulo 24"
}

# check_edge X Y STEP BEFORE AFTER: the device pixel before the edge names a
# tile of class BEFORE, the one at X,Y the next tile (STEP on) of class AFTER.
check_edge() {
    local x=$1 y=$2 step=$3 before=$4 after=$5 first
    if [ "$step" = 1 ]; then hover $((x - 1)) "$y"; else hover "$x" $((y - 1)); fi
    first=$HOVER_INDEX
    [ "$(class_of "$first")" = "$before" ] ||
        fail_test "scale $SCALE: the pixel before the edge at $x,$y shows class $before, the caption names tile $first of class $(class_of "$first")"
    hover "$x" "$y"
    [ "$HOVER_INDEX" = $((first + step)) ] ||
        fail_test "scale $SCALE: across the edge at $x,$y the caption goes from tile $first to tile $HOVER_INDEX"
    [ "$(class_of "$HOVER_INDEX")" = "$after" ] ||
        fail_test "scale $SCALE: the pixel at $x,$y shows class $after, the caption names tile $HOVER_INDEX"
}

# check_view NAME: the box as read, and the first and last column and row
# edges of its middle lines hovered on both sides.
check_view() {
    read_view "$1"
    local line
    for line in "$(head -1 <<<"$EDGES_V")" "$(tail -1 <<<"$EDGES_V")"; do
        # shellcheck disable=SC2086
        set -- $line
        check_edge "$1" "$BOX_YM" 1 "$2" "$3"
    done
    for line in "$(head -1 <<<"$EDGES_H")" "$(tail -1 <<<"$EDGES_H")"; do
        # shellcheck disable=SC2086
        set -- $line
        check_edge "$BOX_XM" "$1" 64 "$2" "$3"
    done
}

for SCALE in ${E2E_SCALES:-1 1.25 1.5 2 3}; do
    export QT_SCALE_FACTOR=$SCALE
    TILE=$(px 24)
    cp "$WORK/classes.bin" "$FILES/classes.bin"
    start_app "$FILES"
    type_in_dialog Open classes.bin
    wait_main
    # The box of the view clear of the picker and the scroll bars.
    BOX_X0=$((WX + $(px 110))) BOX_Y0=$((WY + $(px 70)))
    BOX_X1=$((WX + WW - $(px 30))) BOX_Y1=$((WY + WH - $(px 30)))
    BOX_XM=$(((BOX_X0 + BOX_X1) / 2)) BOX_YM=$(((BOX_Y0 + BOX_Y1) / 2))
    check_view top-left
    # A step of a slider by a device pixel scrolls by a logical pixel or two:
    # step until the view is off by an odd number of logical pixels, which
    # puts the tiles half a device pixel off at 1.5, then once more down.
    hslider() {
        xdotool mousemove $((WX + $(px 40))) $((WY + WH - $(px 7))) mousedown 1 \
            mousemove $((WX + $(px 40) + $1)) $((WY + WH - $(px 7))) mouseup 1
    }
    for ((try = 0; try < 8; try++)); do
        hslider "$(px 1)"
        read_view stepped offset
        ((OFFSET % 2 == 1)) && break
    done
    ((OFFSET % 2 == 1)) || fail_test "scale $SCALE: the view was never scrolled by an odd number of logical pixels"
    xdotool mousemove $((WX + WW - $(px 7))) $((WY + $(px 60))) mousedown 1 \
        mousemove $((WX + WW - $(px 7))) $((WY + $(px 60) + $(px 1))) mouseup 1
    check_view scrolled
    # A click on the last device column of a tile places on that tile: the
    # picker's first entry empties it, and Save writes it.
    # shellcheck disable=SC2046
    set -- $(head -1 <<<"$EDGES_V")
    hover $(($1 - 1)) "$BOX_YM"
    clicked=$HOVER_INDEX
    xdotool click 1
    focus "$MAIN"
    xdotool key ctrl+s
    confirm_box
    expect_layout "$FILES/classes.bin" "$WORK/classes.bin" "$clicked=0"
    close_window "$MAIN"
    expect_exit 0
done
say "passed"
