#!/bin/bash
# SPDX-License-Identifier: MIT
# Only what the user aims at changes a tile, on the paths a person takes
# under a window manager: Return and the keypad's Enter ending a choice in
# the picker, Return held through the open dialog and through "Layout
# saved!", a label pasted with a line end, the wheel rolled over the picker,
# and Ctrl+S while the picker's list, the File menu or the field's menu is
# open. After each step the layout is saved and the file compared, every
# byte of it, with what the user placed.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
command -v xclip >/dev/null || fail_test "xclip is not installed"
start_openbox

make_layout "$FILES/aimed.bin" '(i * 5) % 41 + 1'
cp "$FILES/aimed.bin" "$WORK/aimed.bin"
# What the file must hold after each step: the start and the tiles placed.
PLACED=()

# save_and_compare STEP: Ctrl+S, the box confirmed, and the file compared.
save_and_compare() {
    focus "$MAIN"
    xdotool key ctrl+s
    confirm_box
    expect_layout "$FILES/aimed.bin" "$WORK/aimed.bin" "${PLACED[@]}"
    say "$1: the file holds only what was placed"
}

# hold KEY SECONDS: holds the key down past the key-repeat delay.
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

say "--- Return held through the open dialog"
start_app "$FILES"
dialog=$(wait_window Open DIALOG)
focus "$dialog"
xdotool key ctrl+a
xdotool type --delay 15 aimed.bin
# The dialog takes the first press; the repeats go to whatever has the
# keyboard after it, the picker of the new window.
hold Return 1.5
wait_gone "$dialog"
wait_main
save_and_compare "Return held through the open dialog"

# The grid is found with the pointer, then the pointer leaves it.
locate_grid
xdotool mousemove "$WX" $((WY + WH + 40))
focus "$MAIN"

say "--- a label typed in the picker, then Return and the keypad's Enter"
click_picker
xdotool key ctrl+a
xdotool type --delay 15 "3A - Ring"
xdotool key Return
xdotool key KP_Enter
xdotool key --delay 30 ctrl+Home ctrl+End alt+Left super+Right ctrl+Return shift+KP_Enter
save_and_compare "Return and Enter in the picker"

say "--- Return held through \"Layout saved!\" with the grid's cursor on tile 0"
focus "$MAIN"
click_picker
xdotool key Tab
# A held Right moves the cursor on with each repeat: the server repeats
# held keys, so the holds prove something.
hold Right 1.5
for ((i = 0; i < 100; i++)); do
    [[ $(caption) =~ $TILE_RE ]] && ((BASH_REMATCH[1] > 2)) && break
    sleep 0.05
done
if ! [[ $(caption) =~ $TILE_RE ]] || ((BASH_REMATCH[1] <= 2)); then
    fail_test "Right held on the grid did not repeat: '$(caption)'"
fi
say "Right held: the cursor went to tile ${BASH_REMATCH[1]}"
xdotool key ctrl+Home
for ((i = 0; i < 100; i++)); do
    [[ $(caption) =~ $TILE_RE ]] && [ "${BASH_REMATCH[1]}" = 0 ] && break
    sleep 0.05
done
[ "${BASH_REMATCH[1]:-}" = 0 ] || fail_test "Ctrl+Home did not name tile 0: '$(caption)'"
xdotool key ctrl+s
box=$(wait_window "$APP_TITLE" DIALOG)
focus "$box"
hold Return 1.5
wait_gone "$box"
save_and_compare "Return held through the box"
# Space on the grid places the ring on tile 0, as it must.
focus "$MAIN"
click_picker
xdotool key Tab space
PLACED+=("0=0x3A")
save_and_compare "Space on the grid"

say "--- a label pasted with a line end"
# xclip holds the clipboard in the foreground until the test ends.
printf '27 - GOAL\n' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
XCLIP_PID=$!
stop_xclip() {
    kill "$XCLIP_PID" 2>/dev/null || true
    wait "$XCLIP_PID" 2>/dev/null || true
}
e2e_on_exit stop_xclip
for ((i = 0; i < 100; i++)); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "27 - GOAL" ] && break
    sleep 0.05
done
focus "$MAIN"
click_picker
xdotool key ctrl+a ctrl+v
# Tab to the grid, to tile 1, and Space: the goal, as the field shows.
xdotool key Tab Right space
PLACED+=("1=0x27")
save_and_compare "the pasted label"

say "--- the wheel over the picker"
focus "$MAIN"
click_picker
xdotool key Tab ctrl+Home Right Right
# The grid has the focus on tile 2. One notch down over the picker's field:
# its known effect is that the view scrolls, so that the window shows
# another picture.
view() { import -window "$MAIN" rgb:- | md5sum; }
before=$(view)
xdotool mousemove $((GRID_X + 8 + 30)) $((GRID_Y + 16 + 10)) click 5
for ((i = 0; i < 100; i++)); do
    [ "$(view)" != "$before" ] && break
    sleep 0.05
done
[ "$(view)" != "$before" ] || fail_test "the wheel over the picker did not scroll the view"
# Space then places the goal on tile 2: the entry and the focus stayed.
xdotool key space
PLACED+=("2=0x27")
save_and_compare "the wheel over the picker"

say "--- Ctrl+S while a pop-up is open"
# Back to the top-left, where the picker is.
xdotool mousemove $((GRID_X + 400)) $((GRID_Y + 200)) click --repeat 5 4
locate_grid
# ctrl_s_over_popup WHAT TILE X Y BUTTON: a tile placed, then the pop-up
# opened by a click of BUTTON at X,Y; Ctrl+S closes it and saves, as Save
# chosen from the menu does.
ctrl_s_over_popup() {
    click_tile "$2"
    PLACED+=("$2=0x27")
    focus "$MAIN"
    xdotool mousemove "$3" "$4" click "$5"
    wait_popup
    screenshot "ctrl-s-$1"
    xdotool key ctrl+s
    wait_gone "$POPUP_ID"
    confirm_box
    expect_layout "$FILES/aimed.bin" "$WORK/aimed.bin" "${PLACED[@]}"
    say "Ctrl+S over $1: the pop-up closed and the layout was saved"
}
ctrl_s_over_popup "the picker's list" 260 $((GRID_X + 8 + 80)) $((GRID_Y + 16 + 10)) 1
ctrl_s_over_popup "the File menu" 261 $((GRID_X + 18)) $((GRID_Y - 10)) 1
ctrl_s_over_popup "the field's menu" 262 $((GRID_X + 8 + 30)) $((GRID_Y + 16 + 10)) 3

close_window "$MAIN"
expect_exit 0
say "passed"
