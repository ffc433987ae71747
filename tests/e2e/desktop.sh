#!/bin/bash
# SPDX-License-Identifier: MIT
# The program on an X11 desktop: its windows' class matches the desktop entry
# while every caption stays as it is, its window carries the icon in several
# sizes, and its message boxes stand centred on the screen, frame included,
# both without a window manager and under one.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
command -v openbox >/dev/null || fail_test "openbox is not installed"

root=$(xwininfo -root)
SCREEN_W=$(sed -n 's/.*Width: *//p' <<<"$root")
SCREEN_H=$(sed -n 's/.*Height: *//p' <<<"$root")
say "screen ${SCREEN_W}x$SCREEN_H"

# outer_geometry ID: "X Y W H" of the window with its frame, as the window
# manager has set it in _NET_FRAME_EXTENTS; the bare window without one.
outer_geometry() {
    local info x y w h left=0 right=0 top=0 bottom=0 extents
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# expect_box_centred WHAT [FRAMED]: Ctrl+S in the main window brings up
# "Layout saved!", whose outer middle is the screen's to a pixel. With
# FRAMED, first waits for the window manager's frame round the box.
expect_box_centred() {
    local what=$1 framed=${2:-} box geometry x y w h dx dy i
    focus "$MAIN"
    xdotool key ctrl+s
    box=$(wait_window "$APP_TITLE" DIALOG)
    for ((i = 0; i < 100; i++)); do
        if [ -z "$framed" ] || xprop -id "$box" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; then
            read -r x y w h < <(outer_geometry "$box")
            # Twice the distance between the middles, so that odd sizes count
            # to the pixel.
            dx=$((2 * x + w - SCREEN_W)) dy=$((2 * y + h - SCREEN_H))
            ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) && break
        fi
        sleep 0.05
    done
    geometry="$x,$y ${w}x$h"
    screenshot "box-${what// /-}"
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
        fail_test "$what: the box's outer frame $geometry has its middle $((dx / 2)),$((dy / 2)) px off the screen's"
    say "$what: box $box, outer frame $geometry, centred on the ${SCREEN_W}x$SCREEN_H screen"
    focus "$box"
    xdotool key Return
    wait_gone "$box"
    expect_layout "$FILES/saved.bin" "$WORK/zero.bin"
}

make_layout "$WORK/zero.bin" '0'

say "--- without a window manager"
start_app "$FILES"
type_in_dialog Open saved
wait_main

# Instance and class, both the program's name; the caption is its own.
class=$(xprop -id "$MAIN" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
[ "$class" = "\"$APP_NAME\", \"$APP_NAME\"" ] ||
    fail_test "WM_CLASS: expected \"$APP_NAME\", \"$APP_NAME\", saw ${class:-none}"
[ "$(caption)" = "$START_CAPTION" ] || fail_test "caption '$(caption)', expected '$START_CAPTION'"
say "WM_CLASS $class, caption '$(caption)'"

# xprop reads only the first part of a long property unless told.
sizes=$(xprop -len 1000000 -id "$MAIN" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' |
    sort -n | uniq | tr '\n' ' ')
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] ||
    fail_test "_NET_WM_ICON holds the sizes '$sizes', expected 16 to 256"
say "window icon in the sizes $sizes"

expect_box_centred "no window manager"
close_window "$MAIN"
expect_exit 0

say "--- under openbox"
start_openbox

rm "$FILES/saved.bin"
start_app "$FILES"
type_in_dialog Open saved
wait_main
expect_box_centred openbox framed
close_window "$MAIN"
expect_exit 0
say "passed"
