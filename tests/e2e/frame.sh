#!/bin/bash
# SPDX-License-Identifier: MIT
# Under a window manager: the main window's frame stands at the designed place
# with the designed outer size, caption bar and borders included, and the
# window manager's close ends the program with status 0.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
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
        outer="$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
        [ "$outer" = "99,196 870x500" ] && break
    fi
    sleep 0.05
done
[ -n "$extents" ] || fail_test "the window manager set no frame extents"
[ "$outer" = "99,196 870x500" ] ||
    fail_test "outer frame: expected 99,196 870x500, saw $outer (frame $extents)"
say "frame $extents, outer place and size $outer"
screenshot frame

close_window "$MAIN"
expect_exit 0
say "passed"
