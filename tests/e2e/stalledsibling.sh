#!/bin/bash
# SPDX-License-Identifier: MIT
# The open dialog in a folder where one file's open never answers, as on a
# stalled network share: a FUSE folder of the test's own (stallfs). The
# dialog must open, take the layout typed in it and open the window, and no
# file but the chosen one may be opened on the way. Skips (status 77) where
# FUSE cannot be used.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
STALLFS=${3:?usage: $0 q9editor wmclose stallfs}
e2e_init "$1" "$2"

if ! command -v fusermount3 >/dev/null || [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
    say "SKIP: FUSE cannot be used here (fusermount3 and a readable, writable /dev/fuse needed)"
    exit 77
fi

FS_PID=
MOUNT=$WORK/share
# The file system's process is stopped by its id, then the folder is
# unmounted; whatever waits on the stalled open then gets an error.
stop_stallfs() {
    if [ -n "$FS_PID" ]; then
        stop_pid "$FS_PID"
        FS_PID=
    fi
    # A mount whose process has died fails every look at it (ENOTCONN),
    # so it is unmounted whenever it is listed.
    if grep -qF " $MOUNT fuse" /proc/mounts; then
        fusermount3 -u -z "$MOUNT" 2>/dev/null || umount -l "$MOUNT" 2>/dev/null || true
    fi
}
e2e_on_exit stop_stallfs

mkdir "$WORK/source" "$MOUNT"
# Rings on every fifth tile; beside it another layout and two other files,
# none of which may be opened.
make_layout "$WORK/source/stage.bin" '0x3A if i % 5 == 0 else 0'
make_layout "$WORK/source/other.bin" '0x25'
printf 'notes\n' >"$WORK/source/notes.txt"
cp "$(dirname "$APP")/ring.bmp" "$WORK/source/picture.bmp"
"$STALLFS" "$WORK/source" stalled.bin "$WORK/opens.log" "$MOUNT" >"$WORK/stallfs.log" 2>&1 &
FS_PID=$!
for _ in $(seq 1 100); do
    mountpoint -q "$MOUNT" && break
    kill -0 "$FS_PID" 2>/dev/null || break
    sleep 0.05
done
mountpoint -q "$MOUNT" || { cat "$WORK/stallfs.log" >&2; fail_test "stallfs did not mount $MOUNT"; }
say "stallfs (pid $FS_PID) serves $(ls "$MOUNT" | tr '\n' ' ')at $MOUNT; stalled.bin never opens"
: >"$WORK/opens.log" # the listing above opened nothing, but start clean

# The dialog starts in the program's working folder: the stalled one.
start_app "$MOUNT"
dialog=$(wait_window Open DIALOG 10)
# Long enough for the dialog to list the folder and ask for every entry's
# kind and icon.
sleep 2
screenshot stalled-dialog
type_in_dialog Open "$MOUNT/stage.bin"
wait_main
locate_grid
hover_tile 0
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}0, which is object n${ORDINAL} 58(3A - Ring)" ] ||
    fail_test "tile 0 of stage.bin: '$HOVER_CAPTION'"
hover_tile 6
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}6, which is object n${ORDINAL} 0(0 - Empty Tile)" ] ||
    fail_test "tile 6 of stage.bin: '$HOVER_CAPTION'"
screenshot stalled-window

opened=$(sort -u "$WORK/opens.log" | tr '\n' ' ')
say "files opened: $opened"
[ "$opened" = "open stage.bin " ] || fail_test "opened '$opened', expected only stage.bin"
close_window "$MAIN"
expect_exit 0
say "PASS"
