#!/bin/bash
# SPDX-License-Identifier: MIT
# Under a window manager: the main window's frame stands at the designed place
# with the designed outer size, caption bar and borders included, and the
# window manager's close ends the program with status 0. With E2E_FRAME_SCALE=2
# on a 1920 x 1200 screen, where the designed frame would reach below the
# screen, the frame lies wholly on the screen instead, at its full size.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
SCALE=${E2E_FRAME_SCALE:-1}
if [ "$SCALE" = 2 ]; then
    export XVFB_SCREEN=1920x1200x24 QT_SCALE_FACTOR=2
fi
e2e_init "$@"
start_openbox
say "openbox runs"

start_app "$FILES"
type_in_dialog Open framed
wait_main

# The window manager frames the window after it is shown; the program then
# fits itself into the designed outer size.
outer=
for ((i = 0; i < 200; i++)); do
    extents=$(xprop -id "$MAIN" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    if [ -n "$extents" ]; then
        IFS=, read -r left right top bottom <<<"$extents"
        info=$(xwininfo -id "$MAIN")
        x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/.*Width: *//p' <<<"$info")
        h=$(sed -n 's/.*Height: *//p' <<<"$info")
        fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
        outer="$fx,$fy ${fw}x$fh"
        if [ "$SCALE" = 1 ]; then
            [ "$outer" = "99,196 870x500" ] && break
        # The designed size in device pixels, give or take the rounding of
        # the frame to logical pixels, on the 1920 x 1200 screen.
        elif ((fw >= 1736 && fh >= 996 && fx >= 0 && fy >= 0 && fx + fw <= 1920 && fy + fh <= 1200)); then
            break
        fi
    fi
    sleep 0.05
done
[ -n "$extents" ] || fail_test "the window manager set no frame extents"
if [ "$SCALE" = 1 ]; then
    [ "$outer" = "99,196 870x500" ] ||
        fail_test "outer frame: expected 99,196 870x500, saw $outer (frame $extents)"
else
    ((fw >= 1736 && fh >= 996 && fx >= 0 && fy >= 0 && fx + fw <= 1920 && fy + fh <= 1200)) ||
        fail_test "outer frame at scale 2: expected about 1740x1000 on the 1920 x 1200 screen, saw $outer (frame $extents)"
fi
say "scale $SCALE: frame $extents, outer place and size $outer"
screenshot "frame-scale-$SCALE"

close_window "$MAIN"
expect_exit 0
say "passed"
