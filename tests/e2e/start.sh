#!/bin/bash
# SPDX-License-Identifier: MIT
# Starting: the program always asks for the layout in its open dialog, whatever
# its arguments; Escape there ends it, a name opens the main window.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

# Given on the command line in every run; its bumpers must never show up.
make_layout "$FILES/argument.bin" '0x25'
# Opened by its name without the extension.
make_layout "$FILES/level.bin" '0x3A if i % 2 else 0x27'
cp "$FILES/argument.bin" "$FILES/level.bin" "$WORK/"

no_main_window() {
    ! visible_windows | cut -f3 | grep -qF "$START_CAPTION"
}

expect_files_untouched() {
    expect_listing "$FILES" argument.bin level.bin
    cmp -s "$FILES/argument.bin" "$WORK/argument.bin" || fail_test "argument.bin was changed"
    cmp -s "$FILES/level.bin" "$WORK/level.bin" || fail_test "level.bin was changed"
}

say "--- Escape in the open dialog"
start_app "$FILES" "$FILES/argument.bin"
dialog=$(wait_window Open DIALOG)
no_main_window || fail_test "the main window is shown together with the open dialog"
screenshot start-dialog
focus "$dialog"
xdotool key Escape
for ((i = 0; i < 200; i++)); do
    no_main_window || fail_test "the main window appeared after Escape"
    app_running || break
    sleep 0.05
done
expect_exit 255
expect_files_untouched

say "--- Qt's own options on the command line are ignored too"
# Were "-platform offscreen" taken, no window would ever reach this display.
start_app "$FILES" -platform offscreen -reverse "$FILES/argument.bin"
dialog=$(wait_window Open DIALOG)
focus "$dialog"
xdotool key Escape
expect_exit 255
expect_files_untouched

say "--- a name that does not exist, without extension"
start_app "$FILES" "$FILES/argument.bin"
type_in_dialog Open fresh
wait_main
[ "$(caption)" = "$START_CAPTION" ] || fail_test "start caption: '$(caption)'"
screenshot start-fresh
expect_files_untouched
locate_grid
# An empty layout, not the argument's bumpers.
for index in 0 200 1100; do
    hover_tile "$index"
    [ "$HOVER_CAPTION" = "${HOVER_PREFIX}$index, which is object nº 0(0 - Empty Tile)" ] ||
        fail_test "tile $index of a new layout: '$HOVER_CAPTION'"
done
say "the new layout is empty"
close_window "$MAIN"
expect_exit 0
expect_files_untouched

say "--- an existing layout by its name without extension"
start_app "$FILES" "$FILES/argument.bin"
type_in_dialog Open level
wait_main
locate_grid
while read -r index expected; do
    hover_tile "$index"
    [ "$HOVER_CAPTION" = "${HOVER_PREFIX}$index, which is object nº $expected" ] ||
        fail_test "tile $index of level.bin: '$HOVER_CAPTION'"
done <<'EOF'
200 39(27 - GOAL)
201 58(3A - Ring)
EOF
say "level.bin was opened"
close_window "$MAIN"
expect_exit 0
expect_files_untouched
say "passed"
