#!/bin/bash
# SPDX-License-Identifier: MIT
# A save that fails, in the real program: a link that another user planted in
# a shared sticky folder is not followed. The box says that the save failed
# (as a screen reader reads it over AT-SPI),
# one line on standard error names the file and the system's reason, and
# nothing is written anywhere.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
if [ "$(id -u)" != 0 ]; then
    echo "e2e_savefail: SKIPPED: planting another user's link takes root (CI runs as root)"
    exit 77
fi
# The accessibility bus that reads the box.
e2e_own_bus "$@"
e2e_init "$@"
# pyatspi is Debian's, for Debian's Python.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' || fail_test "python3-pyatspi is not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

shared=$FILES/shared
mkdir "$shared"
chown 4000:4000 "$shared"
chmod 1777 "$shared"
# Root's own file, which the save must not reach through the planted link.
make_layout "$WORK/victim.bin" '0x28'
chmod 600 "$WORK/victim.bin"
cp -p "$WORK/victim.bin" "$WORK/victim-before.bin"
ln -s "$WORK/victim.bin" "$shared/layout.bin"
chown -h 4321:4321 "$shared/layout.bin"

start_app "$FILES"
type_in_dialog Open "$shared/layout.bin"
wait_main
locate_grid
# The picker starts on the empty tile: a save that went through would change
# tile 70 of the file.
click_tile 70
focus "$MAIN"
xdotool key ctrl+s
# What the box says, as a screen reader reads it: its title, then its text.
box_text=$("$PYTHON" "$E2E_DIR/boxtext.py" "$APP_TITLE") || fail_test "the box could not be read"
confirm_box
expected_box=$(printf '%s\n' "$APP_TITLE" "An error occurred while saving.")
[ "$box_text" = "$expected_box" ] ||
    fail_test "the box said:
$box_text
expected:
$expected_box"
close_window "$MAIN"
expect_exit 0

cmp "$WORK/victim.bin" "$WORK/victim-before.bin" || fail_test "the save wrote through the planted link"
expect_listing "$shared" layout.bin
[ "$(readlink "$shared/layout.bin")" = "$WORK/victim.bin" ] || fail_test "the planted link changed"
lines=$(grep -c '^Could not save' "$APP_LOG" || true)
expected="Could not save \"$shared/layout.bin\": Permission denied"
[ "$lines" = 1 ] || fail_test "$lines lines about the failed save on standard error, expected 1"
grep -qxF "$expected" "$APP_LOG" || fail_test "standard error lacks: $expected"
say "the box said \"An error occurred while saving.\"; standard error: $expected"
say "passed"
