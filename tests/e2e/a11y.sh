#!/bin/bash
# SPDX-License-Identifier: MIT
# The editor as a screen reader reads it over AT-SPI: the tile surface is a
# table of 64 x 64 cells named as the caption names their tiles, a cell's
# press action places the picker's object as a click does and renames the
# cell, also when the field still holds text as typed (a beginning that it
# completes, other letter case, the caption's label of the code), the picker has a name of its own, and the hidden lookup list is
# neither in the tree nor heard from while the pointer names tiles.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_own_bus "$@"
e2e_init "$@"
# pyatspi is Debian's, for Debian's Python.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' || fail_test "python3-pyatspi is not installed"

make_layout "$FILES/a11y.bin" '0x25 if i == 100 else i'
cp "$FILES/a11y.bin" "$WORK/a11y.bin"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app "$FILES"
type_in_dialog Open a11y.bin
wait_main
focus "$MAIN"
# The picker has the focus at the start: choose the ring by its label.
xdotool key ctrl+a
xdotool type --delay 15 "3A - Ring"
"$PYTHON" "$E2E_DIR/a11y.py" tree | tee "$WORK/tree.txt"
"$PYTHON" "$E2E_DIR/a11y.py" check 100 "tile 100, object 37, 25 - Bumper" \
    "tile 100, object 58, 3A - Ring" \
    "$((WX + 400)),$((WY + 200))" "$((WX + 430)),$((WY + 200))" "$((WX + 460)),$((WY + 230))" ||
    fail_test "what the screen reader reads"
# The hovers named tiles, and so set the lookup list each time.
[[ $(caption) =~ $TILE_RE ]] || fail_test "after the hovers the caption is '$(caption)'"
# A press places what a click would: the entry that the field names, each
# time another one than before.
press_after_typing() {
    focus "$MAIN"
    xdotool key ctrl+a
    xdotool type --delay 15 "$1"
    "$PYTHON" "$E2E_DIR/a11y.py" press "$2" "$3" || fail_test "the press after typing '$1'"
}
glass="object 74, 4A - Glass (4 hits)" ring="object 58, 3A - Ring"
press_after_typing "4A - Glass (4 hits)" 102 "tile 102, $glass"
press_after_typing "3A" 103 "tile 103, $ring"
press_after_typing "4A - Glass (4 hits)" 104 "tile 104, $glass"
press_after_typing "3a - ring" 105 "tile 105, $ring"
focus "$MAIN"
xdotool key ctrl+s
confirm_box
expect_layout "$FILES/a11y.bin" "$WORK/a11y.bin" 100=0x3A 102=0x4A 103=0x3A 104=0x4A 105=0x3A
close_window "$MAIN"
expect_exit 0
say "passed"
