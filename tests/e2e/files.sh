#!/bin/bash
# SPDX-License-Identifier: MIT
# Files: Save writes the current file, Save As changes which file that is,
# Exit and closing the window end the program without writing anything.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

# 1-ups on every fifth tile, the rest empty: each placement below lands on a
# tile whose picture it changes.
make_layout "$WORK/base.bin" '0x28 if i % 5 == 0 else 0'
cp "$WORK/base.bin" "$FILES/a.bin"

# press COUNT KEY: KEY, COUNT times.
press() {
    local keys=() n
    for ((n = 0; n < $1; n++)); do keys+=("$2"); done
    ((${#keys[@]} == 0)) || xdotool key --delay 10 "${keys[@]}"
}

PICKED=0
# pick CODE: chooses the object in the picker with the Up and Down keys.
pick() {
    local steps=$(($1 - PICKED)) key=Down
    if ((steps < 0)); then
        steps=$((-steps)) key=Up
    fi
    click_picker
    press "$steps" "$key"
    PICKED=$1
    say "picked object $1 with $steps x $key"
}

# place CODE TILE...
place() {
    local code=$1 tile
    shift
    pick "$code"
    for tile in "$@"; do
        click_tile "$tile"
        say "placed $code on tile $tile"
    done
}

# menu ITEM: File, then the ITEM-th entry (1 Save, 2 Save As..., 3 Exit),
# with the keyboard only: Alt alone enters the menu bar, Down opens File.
menu() {
    local popup
    focus "$MAIN"
    xdotool key alt
    xdotool key Down
    popup=$(wait_window "$APP_NAME" POPUP)
    press $(($1 - 1)) Down
    xdotool key Return
    wait_gone "$popup"
    say "chose entry $1 of the File menu with the keyboard"
}

say "--- Save, Save As, Exit"
start_app "$FILES"
type_in_dialog Open a.bin
wait_main
locate_grid

place 3 201
place 0x25 202 203
place 0 205
hover_tile 202
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}202, which is object nº 37(25 - Bumper)" ] ||
    fail_test "tile 202 after placing: '$HOVER_CAPTION'"
screenshot files-placed

focus "$MAIN"
xdotool key ctrl+s
confirm_box
saved_width=$BOX_TEXT_WIDTH
first=("201=3" "202=0x25" "203=0x25" "205=0")
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}"
cp "$FILES/a.bin" "$WORK/a-saved.bin"

menu 2
type_in_dialog 'Save As' copy
confirm_box
[ "$BOX_TEXT_WIDTH" = "$saved_width" ] ||
    fail_test "Save As: the box's text is $BOX_TEXT_WIDTH px wide, 'Layout saved!' was $saved_width px"
expect_listing "$FILES" a.bin copy.bin
expect_layout "$FILES/copy.bin" "$WORK/base.bin" "${first[@]}"
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}"

# From now on Save writes the copy.
place 0x3A 206
focus "$MAIN"
xdotool key ctrl+s
confirm_box
expect_layout "$FILES/copy.bin" "$WORK/base.bin" "${first[@]}" 206=0x3A
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}"

# A cancelled Save As says that nothing was saved.
menu 2
dialog=$(wait_window 'Save As' DIALOG)
focus "$dialog"
xdotool key Escape
say "pressed Escape in the 'Save As' dialog"
confirm_box
((BOX_TEXT_WIDTH > saved_width)) ||
    fail_test "cancelled Save As: the box's text is $BOX_TEXT_WIDTH px wide, no wider than 'Layout saved!' ($saved_width px)"
expect_layout "$FILES/copy.bin" "$WORK/base.bin" "${first[@]}" 206=0x3A
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}"

# Over an existing file: no question, the box comes straight away.
menu 2
type_in_dialog 'Save As' a
confirm_box
[ "$BOX_TEXT_WIDTH" = "$saved_width" ] ||
    fail_test "Save As over a.bin: the box's text is $BOX_TEXT_WIDTH px wide, 'Layout saved!' was $saved_width px"
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}" 206=0x3A

place 0x40 207
menu 3
expect_exit 0
# Exit does not save: 207 stays as it was.
expect_layout "$FILES/a.bin" "$WORK/base.bin" "${first[@]}" 206=0x3A
expect_layout "$FILES/copy.bin" "$WORK/base.bin" "${first[@]}" 206=0x3A
expect_listing "$FILES" a.bin copy.bin
cp "$FILES/a.bin" "$WORK/a-last.bin"

say "--- closing the window right after placing"
PICKED=0
start_app "$FILES"
type_in_dialog Open a
wait_main
locate_grid
place 0x27 208 209
close_window "$MAIN"
for ((i = 0; i < 200; i++)); do
    others=$(visible_windows | awk -F'\t' -v main="$MAIN" '$1 != main')
    [ -z "$others" ] || fail_test "a window appeared on closing: $others"
    app_running || break
    sleep 0.05
done
expect_exit 0
expect_layout "$FILES/a.bin" "$WORK/a-last.bin"
expect_listing "$FILES" a.bin copy.bin
say "passed"
