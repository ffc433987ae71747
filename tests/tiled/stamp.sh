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

# Each step below waits for what it does to show on the screen, the
# clipboard, the title or the disk (wait_until's bound). The input itself
# needs no pauses: each xdotool run syncs with the X server as it closes its
# display, so Tiled gets the keys and the pointer's moves in their order.
# shot_until NAME CHECK...: screenshots into $shots/NAME.png until CHECK,
# given the screenshot last, holds.
shows() { import -window root "$shots/$1.png" && "${@:2}" "$shots/$1.png"; }
shot_until() { wait_until shows "$@"; }
# changed TOP LEFT BOTTOM RIGHT SHOT: "ROW,COLUMN" of each tile there that
# SHOT shows otherwise than opened.png, one a line.
changed() {
    python3 "$here/onscreen.py" changed "$shots/opened.png" "$5" "$map_x" "$map_y" "$1" "$2" "$3" "$4"
}
# tiles TOP LEFT BOTTOM RIGHT: the tiles of that rectangle, as changed lists them.
tiles() {
    local row column
    for ((row = $1; row <= $3; row++)); do
        for ((column = $2; column <= $4; column++)); do echo "$row,$column"; done
    done
}

# Normal size: 100 %, one screen pixel a picture pixel.
xdotool key ctrl+0
# The map's top-left corner on the screen: the GOAL at row 24, column 36 and
# the block's own at row 27, column 29, found where both agree, and at one
# place on two screenshots in a row, once Tiled has laid its window out.
corner=
map_found() {
    local goals goal x y found=
    mapfile -t goals < <(python3 "$here/onscreen.py" "$1" "$tileset" 39)
    for goal in "${goals[@]}"; do
        x=$((${goal%,*} - 36 * 24)) y=$((${goal#*,} - 24 * 24))
        printf '%s\n' "${goals[@]}" | grep -qx "$((x + 29 * 24)),$((y + 27 * 24))" && found="$x $y"
    done
    GOALS=${goals[*]}
    [ -n "$found" ] && [ "$found" = "$corner" ] && return 0
    corner=$found
    return 1
}
shot_until opened map_found || { fail_check "the map is not on the screen at 100 % (GOALs at ${GOALS:-none})"; finish; }
read -r map_x map_y <<<"$corner"
ok "the map's corner at $map_x,$map_y on the screen"
# at ROW COLUMN: the middle of that tile on the screen.
at() { echo $((map_x + $2 * 24 + 12)) $((map_y + $1 * 24 + 12)); }
# The part of the map the checks look at: the GOAL, the block and the walls.
view=(23 26 38 38)

# Rectangular select (R), a drag from the block's first tile to its last.
xdotool key r
read -r x y <<<"$(at 26 27)"
xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + 8)) $((y + 8))
read -r x y <<<"$(at 28 30)"
xdotool mousemove "$x" "$y" mouseup 1
# Tiled tints the selected tiles: those of the block, and no others.
selected() { [ "$(changed "${view[@]}" "$1")" = "$(tiles 26 27 28 30)" ]; }
shot_until selected selected ||
    { fail_check "the block is not shown selected; tiles changed: $(changed "${view[@]}" "$shots/selected.png" | tr '\n' ' ')"; finish; }
ok "the block selected: its 12 tiles tinted, nothing else"
xdotool key ctrl+c
# The copy on the clipboard, as Tiled puts it there: the block with its
# place, its empty tiles as tile 0 of the codes tileset.
{ echo "27,26 4x3"; python3 -c 'import sys
layout = open("before.bin", "rb").read()
for row in range(26, 29):
    print(layout[row * 64 + 27:row * 64 + 31].hex(" "))'; } >block.txt
copied() {
    timeout 5 xclip -selection clipboard -o -t text/tmx >clipboard.tmx 2>/dev/null &&
        python3 "$here/tmx.py" codes clipboard.tmx 2>/dev/null | cmp -s - block.txt
}
if wait_until copied; then
    ok "Ctrl+C put the block on the clipboard, its empty tiles as code 0: $(sed 1d block.txt | tr '\n' '|')"
else
    held=$(python3 "$here/tmx.py" codes clipboard.tmx 2>/dev/null | tr '\n' '|')
    fail_check "Ctrl+C put no copy of the block on the clipboard; it holds ${held:-no map}"
    finish
fi
# Paste: the copied tiles become the stamp, which follows the pointer.
xdotool key ctrl+v
read -r x y <<<"$(at 33 33)"
xdotool mousemove "$x" "$y"
# walls_changed SHOT: "TOP LEFT BOTTOM RIGHT" of the tiles of the walls that
# SHOT shows otherwise than opened.png, when those are a 4 x 3 rectangle
# under the pointer.
walls_changed() {
    changed 31 30 37 37 "$1" | awk -F, '
        NR == 1 || $1 < top { top = $1 } NR == 1 || $1 > bottom { bottom = $1 }
        NR == 1 || $2 < left { left = $2 } NR == 1 || $2 > right { right = $2 }
        END { if (NR == 12 && bottom - top == 2 && right - left == 3 && top <= 33 && 33 <= bottom &&
                  left <= 33 && 33 <= right) print top, left, bottom, right; else exit 1 }'
}
stamp_shown() { stamp=$(walls_changed "$1"); }
shot_until stamp stamp_shown ||
    { fail_check "no stamp of 4 x 3 tiles under the pointer; tiles of the walls changed: $(changed 31 30 37 37 "$shots/stamp.png" | tr '\n' ' ')"; finish; }
read -r top left bottom right <<<"$stamp"
ok "the stamp under the pointer over the walls: rows $top-$bottom, columns $left-$right"
xdotool click 1
# The map changed: Tiled marks its title.
title() { xdotool getwindowname "$window"; }
marked() { [[ $(title) == "*"* ]]; }
unmarked() { [[ $(title) != "*"* ]]; }
wait_until marked ||
    { fail_check "the click on the walls did not change the map: the title is '$(title)'"; finish; }
ok "the title marks the change: $(title)"
# The pointer off the map, where the stamp is not drawn: the pasted block
# as tiles of the codes tileset, exactly, where the stamp was.
xdotool mousemove 640 1000
# shown_at SHOT CODE ROW COLUMN...: the tile of CODE drawn at each of those
# places.
shown_at() {
    local shot=$1 code=$2 places
    places=$(python3 "$here/onscreen.py" "$shot" "$tileset" "$code")
    shift 2
    while [ $# -ge 2 ]; do
        grep -qx "$((map_x + $2 * 24)),$((map_y + $1 * 24))" <<<"$places" || return 1
        shift 2
    done
}
pasted() {
    [ "$(walls_changed "$1")" = "$stamp" ] &&
        shown_at "$1" 58 "$top" "$left" "$top" $((left + 2)) $((top + 2)) "$left" $((top + 2)) $((left + 3)) &&
        shown_at "$1" 39 $((top + 1)) $((left + 2)) && shown_at "$1" 37 $((top + 2)) $((left + 1))
}
if shot_until pasted pasted; then
    ok "the block pasted where the stamp was, its rings, GOAL and bumper on the screen"
else
    fail_check "the pasted block is not on the screen where the stamp was (rows $top-$bottom, columns $left-$right)"
fi
inode=$(stat -c %i stage.bin)
xdotool key ctrl+s
# The extension's save (q9layout build) puts a new file in the old one's
# place. The look is a function, so that each try stats the file anew.
replaced() { [ "$(stat -c %i stage.bin 2>/dev/null)" != "$inode" ]; }
wait_until replaced || fail_check "Ctrl+S wrote no new stage.bin"
wait_until unmarked || fail_check "the title still marks a change after Ctrl+S: $(title)"
import -window root "$shots/saved.png"
"$WMCLOSE" "$window"
tiled_gone() { ! kill -0 "$TILED_PID" 2>/dev/null; }
if ! wait_until tiled_gone; then
    import -window root "$shots/not-closed.png"
    fail_check "Tiled did not close (a question about unsaved changes?)"
    kill "$TILED_PID"
fi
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
