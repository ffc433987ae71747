#!/bin/bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client, under weston nested in this test's
# own Xvfb: Escape in the open dialog ends it with 255, a new name opens the
# main window, a hover names the tile in the title (read from the protocol
# log) and in the title bar that Qt draws itself, and Ctrl+S writes the 4096
# bytes. Keys and pointer go through weston's X11 window to the client that
# has the focus.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
source "$(dirname "$0")/weston.sh"

say "--- Escape in the open dialog"
start_wayland_app
wait_request 'set_title("Open")'
wait_focus 0
xdotool key Escape
expect_exit 255
say "Escape in the open dialog: status 255"

say "--- a new name opens the window"
start_wayland_app
wait_request 'set_title("Open")'
grep -aq -- '-> xdg_toplevel@[0-9]*\.set_app_id("q9editor")' "$APP_LOG" ||
    fail_test "the program sent no set_app_id(\"q9editor\")"
wait_focus 0
xdotool type --delay 15 "$FILES/wayland"
xdotool key Return
wait_request "$(title_request "$START_CAPTION")"
# The dialog goes, the window is drawn: the screen settles on one window of
# about the designed size, title bar and all.
for ((i = 0; i < 100; i++)); do
    shot opened
    read -r BX BY BW BH < <(window_box opened)
    ((BW >= 800 && BW <= 940 && BH >= 450 && BH <= 560)) && break
    sleep 0.1
done
((BW >= 800 && BW <= 940 && BH >= 450 && BH <= 560)) ||
    fail_test "no window of about 870 x 500 on screen: what is not backdrop spans ${BW}x$BH at $BX,$BY"
say "main window on screen at $BX,$BY, ${BW}x$BH with its title bar"

say "--- a hover names the tile in the title and in the title bar"
# Two points on the grid, one tile apart across and one down.
PX=$((WESTON_X + BX + BW / 2)) PY=$((WESTON_Y + BY + BH / 2))
xdotool mousemove "$PX" "$PY"
for ((i = 0; i < 100; i++)); do
    [[ $(last_title) =~ $TILE_RE ]] && break
    sleep 0.05
done
[[ $(last_title) =~ $TILE_RE ]] || fail_test "the pointer at $PX,$PY named no tile: title '$(last_title)'"
FIRST=${BASH_REMATCH[1]}
# The title bar: the top rows of the window, where Qt draws the caption;
# drawn with the first tile's name once two shots in a row agree.
BAR="$BX $BY $BW 24"
before=
for ((i = 0; i < 100; i++)); do
    shot before
    now=$(digest before $BAR)
    [ "$now" = "$before" ] && break
    before=$now
    sleep 0.05
done
xdotool mousemove $((PX + TILE)) $((PY + TILE))
expected="$(title_request "${HOVER_PREFIX}$((FIRST + 65)), which is object n${ORDINAL} 0(0 - Empty Tile)")"
wait_request "$expected" 10
say "hover: $expected"
for ((i = 0; i < 40; i++)); do
    shot after
    [ "$(digest after $BAR)" != "$before" ] && break
    sleep 0.05
done
[ "$(digest after $BAR)" != "$before" ] ||
    fail_test "the title bar still shows the old caption 2 s after the hover (screenshot after.png)"
say "the title bar changed with the caption (screenshots before.png, after.png in $SHOTS)"

say "--- Ctrl+S writes the layout"
focused=$(focus_count)
xdotool key ctrl+s
wait_request "$(title_request "$APP_TITLE")"
expect_layout "$FILES/wayland.bin" <(head -c 4096 /dev/zero)
# The box is attached to the main window, so that weston shows it over it.
requests | grep -q '^set_parent(xdg_toplevel@[0-9]*)$' ||
    fail_test "the box has no parent window: $(requests | grep set_parent || echo 'no set_parent')"
# Until the box is drawn over the window: weston may show the window a frame
# without its title bar while the focus moves to the box.
for ((i = 0; i < 100; i++)); do
    shot box
    read -r XX XY XW XH < <(window_box box)
    [ "$(digest box "$BX" "$BY" "$BW" "$BH")" != "$(digest after "$BX" "$BY" "$BW" "$BH")" ] &&
        [ "$XX $XY $XW $XH" = "$BX $BY $BW $BH" ] && break
    sleep 0.05
done
[ "$XX $XY $XW $XH" = "$BX $BY $BW $BH" ] ||
    fail_test "the box does not lie over the window: what is not backdrop spans ${XW}x$XH at $XX,$XY, the window ${BW}x$BH at $BX,$BY (screenshot box.png)"
say "the box lies over the window (screenshot box.png)"
# The box has the focus: Return closes it, and the window goes on.
wait_focus "$focused"
xdotool key Return
for ((i = 0; i < 100; i++)); do
    (($(focus_count) > focused + 1)) && break
    sleep 0.05
done
(($(focus_count) > focused + 1)) || fail_test "the focus did not come back to the window after Return in the box"
app_running || fail_test "the program ended with the box"
say "passed"
