#!/bin/bash
# SPDX-License-Identifier: MIT
# A block holding empty tiles (code 0), copied in Tiled's window and pasted
# with the stamp onto walls, as a person does it: the real Tiled under Xvfb
# with the extension that q9layout tiled-extension installs, driven with
# xdotool. Saved with Ctrl+S, the layout holds the block exactly, its zeros
# over the walls included, and nothing else changed.
# usage: stamp.sh path/to/q9layout path/to/wmclose
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cli.sh"
source "$here/../support/xvfb.sh"
q9_init "$1"
WMCLOSE=$(realpath "${2:?usage: $0 path/to/q9layout path/to/wmclose}")
for tool in tiled Xvfb xdotool import convert identify python3; do
    command -v "$tool" >/dev/null || { fail_check "$tool is not installed"; finish; }
done
cd "$WORK" || exit 1
shots=$WORK/shots
mkdir -p home tmp runtime "$shots"
chmod 700 runtime
# Tiled keeps its settings and finds its extensions under HOME; this run gets
# its own, and its own temporary folder.
export HOME=$WORK/home TMPDIR=$WORK/tmp XDG_RUNTIME_DIR=$WORK/runtime QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME WAYLAND_DISPLAY
TILED_PID=
stop() {
    [ -n "$TILED_PID" ] && kill "$TILED_PID" 2>/dev/null && wait "$TILED_PID" 2>/dev/null
    xvfb_stop
    # The screenshots stay for a look when a check failed, or in $E2E_SHOTS
    # when that names a folder.
    if [ -n "${E2E_SHOTS:-}" ]; then
        mkdir -p "$E2E_SHOTS/tiled_stamp" && cp -a "$shots"/. "$E2E_SHOTS/tiled_stamp"/
    elif [ "$FAILURES" != 0 ] && [ -n "$(ls -A "$shots" 2>/dev/null)" ]; then
        kept=$(mktemp -d /tmp/tiled-stamp-shots.XXXXXX) && cp -a "$shots"/. "$kept"/ &&
            echo "screenshots kept in $kept"
    fi
    rm -rf "$WORK"
}
trap stop EXIT

step "the layout: a block of rings, a GOAL, a bumper and empty tiles, and walls"
"$Q9LAYOUT" tiled-extension >/dev/null || { fail_check "q9layout tiled-extension failed"; finish; }
tileset=$HOME/.config/tiled/extensions/q9layout/q9layout-codes.png
# Rows 26-28, columns 27-30: the block, six of its twelve tiles empty; rows
# 31-37, columns 30-37: walls (code 1); a GOAL alone at row 24, column 36 to
# find the map by. Tiled at 100 % shows the middle of the map, these among it.
python3 - <<'PY'
layout = bytearray(4096)
for row in range(31, 38):
    for column in range(30, 38):
        layout[row * 64 + column] = 1
block = [[58, 0, 58, 0], [0, 0, 39, 0], [58, 37, 0, 58]]
for r, codes in enumerate(block):
    for c, code in enumerate(codes):
        layout[(26 + r) * 64 + 27 + c] = code
layout[24 * 64 + 36] = 39
open("stage.bin", "wb").write(layout)
PY
cp stage.bin before.bin
ok "stage.bin made"

step "Tiled's window: copy the block, paste it with the stamp onto the walls, save"
xvfb_start || { fail_check "no Xvfb"; finish; }
tiled --new-instance stage.bin >tiled.log 2>&1 &
TILED_PID=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^stage\.bin' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { fail_check "Tiled showed no window for stage.bin"; cat tiled.log; finish; }
ok "Tiled's window $window: $(xdotool getwindowname "$window")"
xdotool windowfocus --sync "$window"
# Normal size: 100 %, one screen pixel a picture pixel.
xdotool key ctrl+0
sleep 1
import -window root "$shots/opened.png"
# The map's top-left corner on the screen: the GOAL at row 24, column 36 and
# the block's own at row 27, column 29, found where both agree.
mapfile -t goals < <(python3 "$here/onscreen.py" "$shots/opened.png" "$tileset" 39)
origin=
for goal in "${goals[@]}"; do
    x=$((${goal%,*} - 36 * 24)) y=$((${goal#*,} - 24 * 24))
    printf '%s\n' "${goals[@]}" | grep -qx "$((x + 29 * 24)),$((y + 27 * 24))" && origin="$x $y"
done
[ -n "$origin" ] || { fail_check "the map is not on the screen at 100 % (GOALs at ${goals[*]})"; finish; }
read -r map_x map_y <<<"$origin"
ok "the map's corner at $map_x,$map_y on the screen"
# at ROW COLUMN: the middle of that tile on the screen.
at() { echo $((map_x + $2 * 24 + 12)) $((map_y + $1 * 24 + 12)); }

# Rectangular select (R), a drag from the block's first tile to its last.
xdotool key r
read -r x y <<<"$(at 26 27)"
xdotool mousemove "$x" "$y" && sleep 0.2 && xdotool mousedown 1 && sleep 0.1
xdotool mousemove $((x + 8)) $((y + 8)) && sleep 0.1
read -r x y <<<"$(at 28 30)"
xdotool mousemove "$x" "$y" && sleep 0.2 && xdotool mouseup 1 && sleep 0.3
xdotool key ctrl+c && sleep 0.3
# Paste: the copied tiles become the stamp, which follows the pointer.
xdotool key ctrl+v && sleep 0.5
read -r x y <<<"$(at 33 33)"
xdotool mousemove "$x" "$y" && sleep 0.5
import -window root "$shots/stamp.png"
xdotool click 1 && sleep 0.5
import -window root "$shots/pasted.png"
inode=$(stat -c %i stage.bin)
xdotool key ctrl+s
# Tiled's safe writing puts a new file in the old one's place.
wait_until test "$(stat -c %i stage.bin 2>/dev/null)" != "$inode" ||
    fail_check "Ctrl+S wrote no new stage.bin"
import -window root "$shots/saved.png"
"$WMCLOSE" "$window"
for _ in $(seq 100); do kill -0 "$TILED_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$TILED_PID" 2>/dev/null && fail_check "Tiled did not close (a question about unsaved changes?)"
wait "$TILED_PID" 2>/dev/null
TILED_PID=

step "the saved layout"
python3 - <<'PY' || FAILURES=$((FAILURES + 1))
import sys
before = open("before.bin", "rb").read()
after = open("stage.bin", "rb").read()
if len(after) != 4096:
    print("  FAILED: stage.bin is %d bytes" % len(after))
    sys.exit(1)
changed = [t for t in range(4096) if before[t] != after[t]]
rows = sorted({t // 64 for t in changed})
columns = sorted({t % 64 for t in changed})
print("  changed tiles: %d, rows %s, columns %s" % (len(changed), rows, columns))
block = [before[(26 + r) * 64 + 27:(26 + r) * 64 + 31] for r in range(3)]
problems = []
if len(rows) != 3 or len(columns) != 4 or rows[-1] - rows[0] != 2 or columns[-1] - columns[0] != 3:
    problems.append("the changed tiles are no 4 x 3 block")
else:
    top, left = rows[0], columns[0]
    for r in range(3):
        pasted = after[(top + r) * 64 + left:(top + r) * 64 + left + 4]
        print("  row %d: %s, the block's: %s" % (top + r, pasted.hex(" "), block[r].hex(" ")))
        if pasted != block[r]:
            problems.append("row %d is not the block's" % (top + r))
    outside = [t for t in changed if not (top <= t // 64 < top + 3 and left <= t % 64 < left + 4)]
    if outside:
        problems.append("tiles outside the block changed: %s" % outside)
    if not all(before[(top + r) * 64 + left + c] == 1 for r in range(3) for c in range(4)):
        problems.append("the block did not land on walls")
if problems:
    print("  FAILED: " + "; ".join(problems))
    sys.exit(1)
print("  ok: the block over the walls exactly, its 6 empty tiles too; nothing else changed")
PY
finish
