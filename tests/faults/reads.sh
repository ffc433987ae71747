#!/bin/bash
# SPDX-License-Identifier: MIT
# Reading on a real system, through the real program under Xvfb: a layout
# named without its extension, 21 large pictures and the peak memory they
# cost, and a named pipe as the layout. Every wait is bounded at 10 s, so a
# read that waits fails rather than hangs.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"

# Run-length coded 8-bit bitmaps, SIZE x SIZE, one for each of the 21
# pictures: colour 1 in the top-left 12 x 12, colour 2 in the rest of the
# top-left 24 x 24, colour 3 elsewhere; the colours differ from file to file.
make_large_pictures() {
    python3 - "$1" "$2" "${PICTURES[@]}" <<'PY'
import struct, sys
folder, size, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def row(parts):
    out, left = bytearray(), size
    for count, index in parts:
        count = min(left if count < 0 else count, left)
        left -= count
        while count > 0:
            out += bytes([min(count, 255), index])
            count -= 255
    return bytes(out) + b"\0\0"
top, upper, other = row([(12, 1), (12, 2), (-1, 3)]), row([(24, 2), (-1, 3)]), row([(-1, 3)])
pixels = b"".join(top if y < 12 else upper if y < 24 else other
                  for y in range(size - 1, -1, -1)) + b"\0\1"
for file, name in enumerate(names):
    palette = bytearray(1024)
    for part in (1, 2, 3):
        r, g, b = (file * 37 + part * 80) % 256, (file * 11 + part * 50) % 256, (200 + file * 5 + part * 30) % 256
        palette[part * 4:part * 4 + 3] = bytes([b, g, r])
    offset = 14 + 40 + 1024
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    header += struct.pack("<IiiHHIIiiII", 40, size, size, 1, 8, 1, len(pixels), 2835, 2835, 256, 0)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(header + palette + pixels)
PY
}

# The colour that picture FILE (its place in the order of loading) shows at
# PART (1 or 2), as #RRGGBB.
large_colour() {
    printf '#%02X%02X%02X' $((($1 * 37 + $2 * 80) % 256)) $((($1 * 11 + $2 * 50) % 256)) \
        $(((200 + $1 * 5 + $2 * 30) % 256))
}

# screen_colour X Y: the colour of one screen pixel, as #RRGGBB.
screen_colour() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}

say "--- 21 pictures of 5700 x 5700, and a layout typed without its extension"
mkdir "$WORK/app"
cp "$APP" "$WORK/app/"
make_large_pictures "$WORK/app" 5700
say "pictures: $(du -sh --apparent-size "$WORK/app" | cut -f1) with the program, $(stat -c %s "$WORK/app/goal.bmp") bytes each"
# Goals (file 3) on even tiles, rings (file 13) on odd ones.
make_layout "$FILES/stage" '0x27 if i % 2 == 0 else 0x3A'
cp "$FILES/stage" "$WORK/stage.expected"
program=$APP
APP=$WORK/app/q9editor
start_app "$FILES"
type_in_dialog Open "$FILES/stage"
wait_main
locate_grid
hover_tile 0
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}0, which is object n${ORDINAL} 39(27 - GOAL)" ] ||
    fail_test "tile 0 of stage: '$HOVER_CAPTION'"
hover_tile 1101
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}1101, which is object n${ORDINAL} 58(3A - Ring)" ] ||
    fail_test "tile 1101 of stage: '$HOVER_CAPTION'"
screenshot reads-large-pictures
# Each tile shows its picture's top-left corner.
for check in "200 3" "1101 13"; do
    read -r tile file <<<"$check"
    tile_point "$tile"
    corner=$(screen_colour $((TX - 12 + 3)) $((TY - 12 + 3)))
    rest=$(screen_colour $((TX - 12 + 20)) $((TY - 12 + 20)))
    [ "$corner" = "$(large_colour "$file" 1)" ] && [ "$rest" = "$(large_colour "$file" 2)" ] ||
        fail_test "tile $tile shows $corner and $rest, expected $(large_colour "$file" 1) and $(large_colour "$file" 2)"
done
peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$APP_PID/status")
say "peak memory of the program (VmHWM): $peak KiB"
[ -n "$peak" ] && ((peak < 200 * 1024)) || fail_test "peak memory $peak KiB, limit 204800 KiB"
# Nothing was made: no stage.bin beside stage.
expect_listing "$FILES" stage
cmp -s "$FILES/stage" "$WORK/stage.expected" || fail_test "stage was changed"
close_window "$MAIN"
expect_exit 0
APP=$program

say "--- a named pipe as the layout, its writer holding it open"
mkfifo "$FILES/pipe.bin"
# Held open for reading and writing, so that this open does not wait; three
# rings wait in it, and the pipe never ends while it is held.
exec 3<>"$FILES/pipe.bin"
printf '\x3a\x3a\x3a' >&3
start_app "$FILES"
type_in_dialog Open "$FILES/pipe.bin"
wait_main
locate_grid
hover_tile 2
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}2, which is object n${ORDINAL} 58(3A - Ring)" ] ||
    fail_test "tile 2 of the pipe: '$HOVER_CAPTION'"
hover_tile 3
[ "$HOVER_CAPTION" = "${HOVER_PREFIX}3, which is object n${ORDINAL} 0(0 - Empty Tile)" ] ||
    fail_test "tile 3 of the pipe: '$HOVER_CAPTION'"
close_window "$MAIN"
expect_exit 0
exec 3>&-
say "PASS"
