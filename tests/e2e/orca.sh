#!/bin/bash
# SPDX-License-Identifier: MIT
# The grid worked with Orca, Debian's screen reader, as a blind user works
# it: Orca itself on the test's own buses and display, with a settings folder
# of the test's own (no speech server, so that it speaks to no device), what
# it says read from its debug log after each key sent with xdotool. Checked:
# Tab into the grid names the cursor's tile; Right, Down and Page Down name
# it, and under Orca's "Speak cell" (Orca+F11) alone; a row read names only
# the tiles in view, also after the view scrolled; two Spaces, two Returns
# and two keypad Enters in a row each place, and each placement is said with
# the tile's new object; the picker's field says what a click places, also
# when its text names no entry; Ctrl+S, the box and its closing, and the
# File menu closed again, lead back to the cursor's tile. After each save
# every byte of the file is compared. The same keys are sent once without
# Orca first: the same bytes.
#
# Orca's desktop layout (its default) keeps the keypad's Enter for itself,
# as Where Am I; the keypad's Enters that place are sent under its laptop
# layout, to an Orca started again with it. What Orca said after each key is
# printed at the end. The checks report and go on, so that one run shows
# every fault.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_own_bus "$@"
e2e_init "$@"
source "$(dirname "$0")/../support/checks.sh"
# Orca and pyatspi are Debian's, for Debian's Python.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("orca") is None)' ||
    fail_test "Orca is not installed (scripts/install-deps.sh --tests)"
start_openbox

# Tiles 0 to 5 hold bumpers, the rest nothing.
make_layout "$FILES/stage.bin" '0x25 if i < 6 else 0'
cp "$FILES/stage.bin" "$WORK/stage.bin"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# same_layout FILE BASE [INDEX=CODE ...]: a check that FILE is BASE but for
# the tiles listed, all 4096 bytes compared.
same_layout() {
    local file=$1 base=$2
    shift 2
    if "$PYTHON" - "$file" "$base" "$@" <<'EOF'; then
import sys
data = open(sys.argv[1], "rb").read()
expected = bytearray(open(sys.argv[2], "rb").read())
for change in sys.argv[3:]:
    index, code = change.split("=")
    expected[int(index)] = int(code, 0)
wrong = [i for i in range(4096) if i >= len(data) or data[i] != expected[i]]
print(f"  the file's first six tiles: {data[:6].hex()}")
for i in wrong[:8]:
    held = f"0x{data[i]:02X}" if i < len(data) else "nothing"
    print(f"  tile {i} holds {held}, expected 0x{expected[i]:02X}")
sys.exit(1 if wrong or len(data) != 4096 else 0)
EOF
        ok "all 4096 bytes as placed${*:+ ($*)}"
    else
        fail_check "the saved file is not what was placed${*:+ ($*)}"
    fi
}

# The program on the layout, its main window focused, the picker with the
# keyboard.
open_program() {
    cp "$WORK/stage.bin" "$FILES/stage.bin"
    start_app "$FILES"
    type_in_dialog Open stage.bin
    wait_main
    focus "$MAIN"
}

# save_and_close: Ctrl+S, the box confirmed, the window closed.
save_and_close() {
    xdotool key ctrl+s
    confirm_box
    close_window "$MAIN"
    expect_exit 0
}

# The keys of the grid's first steps: after Tab, Space and Return in turn,
# each twice in a row with a move between, on tiles 0 to 5.
SEQUENCE=(Tab space Right space Right space Right Return Right Return Right space)

step "the keys without Orca"
open_program
xdotool key --delay 100 "${SEQUENCE[@]}"
save_and_close
same_layout "$FILES/stage.bin" "$WORK/stage.bin" 0=0 1=0 2=0 3=0 4=0 5=0

# --- Orca --------------------------------------------------------------------

ORCA_PID=
ORCA_LOG=
# Orca says goodbye and puts the display's keymap back on SIGTERM.
stop_orca() {
    [ -n "$ORCA_PID" ] || return 0
    stop_pid "$ORCA_PID" 5
    ORCA_PID=
}
e2e_on_exit stop_orca

# start_orca NAME [SETTING...]: Orca with a settings folder of its own, NAME,
# holding the settings given (JSON members) over no speech server and no
# braille; returns once it has said what has the focus.
start_orca() {
    local prefs=$WORK/$1
    shift
    mkdir -p "$prefs"
    local extra=""
    [ $# -gt 0 ] && extra=", $(IFS=,; echo "$*")"
    cat >"$prefs/user-settings.conf" <<EOF
{"general": {"speechServerFactory": "", "enableBraille": false,
             "enableBrailleMonitor": false, "enableSound": false$extra},
 "profiles": {"default": {"profile": ["Default", "default"],
                          "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}}
EOF
    ORCA_LOG=$prefs.log
    "$PYTHON" "$E2E_DIR/orcalaunch.py" "$prefs" "$ORCA_LOG" >"$prefs.out" 2>&1 &
    ORCA_PID=$!
    local i
    for ((i = 0; i < 300; i++)); do
        grep -q "ORCA: Starting ATSPI registry" "$ORCA_LOG" 2>/dev/null && break
        kill -0 "$ORCA_PID" 2>/dev/null || { cat "$prefs.out" >&2; fail_test "Orca ended at its start"; }
        sleep 0.05
    done
    ((i < 300)) || fail_test "Orca did not start within 15 s"
    "$PYTHON" "$E2E_DIR/speech.py" settle "$ORCA_LOG" 0 >"$WORK/said.txt" ||
        fail_test "Orca said nothing at its start"
    say "Orca started (pid $ORCA_PID): $(paste -sd'|' "$WORK/said.txt")"
}

# keys EXPECTED KEY...: sends the keys, waits until Orca has said a line
# matching the regular expression EXPECTED (or gives up after 15 s) and then
# nothing more. What it said is in said.txt, one line an utterance, and in
# the transcript.
TRANSCRIPT=$WORK/transcript.txt
keys() {
    local expected=$1
    shift
    said_after "$expected" "$*" xdotool key --delay 80 "$@"
}
# said_after EXPECTED NAME COMMAND...: the same for a command, such as a
# click; NAME is what the transcript calls it.
said_after() {
    local expected=$1 name=$2 offset
    shift 2
    offset=$(stat -c %s "$ORCA_LOG")
    "$@"
    "$PYTHON" "$E2E_DIR/speech.py" wait "$ORCA_LOG" "$offset" "$expected" >"$WORK/said.txt" || true
    {
        printf '%s\n' "$name"
        sed 's/^/    /' "$WORK/said.txt"
    } >>"$TRANSCRIPT"
}

# Checks on what was said after the last keys.
said() { grep -Eq -- "$1" "$WORK/said.txt"; }
said_last() { tail -n 1 "$WORK/said.txt" | grep -Eq -- "$1"; }
# The tiles named, in the order said.
tiles_said() { sed -n 's/^tile \([0-9]*\), .*/\1/p' "$WORK/said.txt"; }
summary() {
    local n
    n=$(wc -l <"$WORK/said.txt")
    if ((n > 4)); then
        echo "$(head -n 2 "$WORK/said.txt" | paste -sd'|') | … ($n lines) … | $(tail -n 1 "$WORK/said.txt")"
    else
        paste -sd'|' "$WORK/said.txt"
    fi
}
check() {
    local what=$1
    shift
    if "$@"; then ok "$what: $(summary)"; else fail_check "$what: Orca said '$(summary)'"; fi
}
# part NAME WHAT CHECK...: a part of the check NAME, which check_parts NAME
# reports: it holds if every part did.
declare -A PARTS=()
part() {
    local name=$1 what=$2
    shift 2
    "$@" || PARTS[$name]+="$what: Orca said '$(summary)'; "
}
check_parts() {
    if [ -z "${PARTS[$1]:-}" ]; then ok "$2"; else fail_check "$2: ${PARTS[$1]}"; fi
    unset "PARTS[$1]"
}

# cell TILE CODE LABEL: the line Orca says of a tile's cell.
cell() { printf '^tile %s, object %s, %s\\.$' "$1" "$2" "$3"; }
EMPTY="0 - Empty Tile" BUMPER="25 - Bumper" RING="3A - Ring"

# cursor_tile: the tile that the caption names, the cursor's after a move.
cursor_tile() {
    [[ $(caption) =~ $TILE_RE ]] || fail_test "the caption names no tile: '$(caption)'"
    echo "${BASH_REMATCH[1]}"
}
# row_in_view TILE LEFT: Orca named only tiles of the cursor's row, its own
# among them, and none of those left of column LEFT.
row_in_view() {
    local tile=$1 left=$2 t found=1
    for t in $(tiles_said); do
        ((t / 64 == tile / 64 && t % 64 >= left)) || return 1
        ((t == tile)) && found=0
    done
    return $found
}
# alone TILE: Orca named the cursor's tile alone.
alone() { [ "$(tiles_said | paste -sd' ' -)" = "$1" ]; }

open_program
step "Orca, its desktop layout: the grid's first steps"
start_orca desktop
keys "$(cell 0 37 "$BUMPER")" Tab
check "Tab into the grid names the cursor's tile" said "$(cell 0 37 "$BUMPER")"
keys "$(cell 0 0 "$EMPTY")" space
check "Space places on tile 0 and says its new object" said_last "$(cell 0 0 "$EMPTY")"
keys "$(cell 1 37 "$BUMPER")" Right
check "Right names the cursor's tile, and alone" alone 1
placed=(0=0)
for tile_key in 1:space 2:space 3:Return 4:Return 5:space; do
    tile=${tile_key%%:*} key=${tile_key#*:}
    [ "$tile" = 1 ] || keys "$(cell "$tile" 37 "$BUMPER")" Right
    keys "$(cell "$tile" 0 "$EMPTY")" "$key"
    check "$key places on tile $tile and says its new object" said_last "$(cell "$tile" 0 "$EMPTY")"
    placed+=("$tile=0")
done
# Where Am I (the keypad's Enter in the desktop layout) on the tile's new
# cell: the table, the cell and its place in it.
keys "row 1 of 64" KP_Enter
part whereami "the tile" said "$(cell 5 0 "$EMPTY")"
part whereami "its place" said "column 6 of 64 row 1 of 64"
check_parts whereami "Where Am I on the placed tile names it, its column and row"

step "Ctrl+S, the box, its closing"
keys "Layout saved!" ctrl+s
part box "Ctrl+S" said "Layout saved!"
keys "$(cell 5 0 "$EMPTY")" Return
part box "Return on the box" said "$(cell 5 0 "$EMPTY")"
check_parts box "Ctrl+S says the box; its closing names the cursor's tile"
same_layout "$FILES/stage.bin" "$WORK/stage.bin" "${placed[@]}"
# The File menu, opened with a click on its title and closed with Escape;
# the second Escape leaves the menu bar, where the first one leaves the
# keyboard.
said_after "^File\.$" "a click on File" xdotool mousemove --window "$MAIN" 18 10 click 1
xdotool mousemove 0 0
part menu "the click" said "^File\.$"
keys "$(cell 5 0 "$EMPTY")" Escape Escape
part menu "Escape, Escape" said "$(cell 5 0 "$EMPTY")"
check_parts menu "the File menu closed: the cursor's tile is named"

step "rows, read whole as Orca does by default"
# Each row is read with the view at the left edge, then again after it has
# scrolled to the right edge. The view is less than 38 tiles wide, so that
# columns 0 to 24 are out of it there.
keys "^tile " Down
part down "at the left edge" row_in_view 69 0
keys "^tile " Down
keys "^tile " Page_Down
page=$(cursor_tile)
part page "at the left edge" row_in_view "$page" 0
keys "^tile " Page_Up
keys "^tile " Up
keys "$(cell 127 0 "$EMPTY")" End
keys "^tile " Down
part down "scrolled to the right edge" row_in_view 191 25
check_parts down "Down names the cursor's tile, in a row of the tiles in view"
keys "^tile " Page_Down
page=$(cursor_tile)
part page "scrolled to the right edge" row_in_view "$page" 25
check_parts page "Page Down names the cursor's tile, in a row of the tiles in view"

step "Orca's Speak cell (Orca+F11): the cursor's tile alone"
keys "^Speak cell$" Insert+F11
part cell "Orca+F11" said "^Speak cell$"
keys "^tile " Up
part cell "Up" alone $((page - 64))
keys "^tile " Down
part cell "Down" alone "$page"
keys "^tile " Page_Up
part cell "Page Up" alone "$(cursor_tile)"
keys "^tile " Page_Down
part cell "Page Down" alone "$page"
keys "^tile " Left
part cell "Left" alone $((page - 1))
cursor=$((page - 1))
keys "" shift+Tab
keys "^tile " Tab
part cell "Tab back into the grid" alone "$cursor"
check_parts cell "under Speak cell the grid names the cursor's tile alone, also on arrival"

step "the picker's field: what a click places"
keys "A click places" shift+Tab
check "Shift+Tab to the field: it says what a click places" said "A click places $EMPTY"
# A beginning of one label names that entry; Where Am I (the keypad's Enter
# in Orca's desktop layout, which the program never gets) tells it.
keys "^a $" ctrl+a 3 a
keys "A click places" KP_Enter
check "text that names an entry: Where Am I says that a click places it" \
    said "A click places $RING"
keys "^return $" Return
# Text that names no entry: a click places the entry chosen last.
keys "^p $" ctrl+a b u m p
keys "A click places" KP_Enter
check "text that names none: Where Am I says what a click places" said "A click places $RING"
keys "$(cell "$cursor" 0 "$EMPTY")" Tab
check "Tab back into the grid names the cursor's tile" said "$(cell "$cursor" 0 "$EMPTY")"
# The field's Return went up in the field: the grid's next Return places.
keys "$(cell "$cursor" 58 "$RING")" Return
check "Return, after Return in the field, places the ring and says so" \
    said_last "$(cell "$cursor" 58 "$RING")"
placed+=("$cursor=0x3A")
keys "Layout saved!" ctrl+s
keys "$(cell "$cursor" 58 "$RING")" Return
check "the box closed: the cursor's tile is named" said "$(cell "$cursor" 58 "$RING")"
same_layout "$FILES/stage.bin" "$WORK/stage.bin" "${placed[@]}"

step "Orca's laptop layout: the keypad's Enter reaches the program"
stop_orca
start_orca laptop '"keyboardLayout": 2' '"orcaModifierKeys": ["Caps_Lock", "Shift_Lock"]'
focus "$MAIN"
for tile in $((cursor - 1)) $((cursor - 2)); do
    keys "$(cell "$tile" 0 "$EMPTY")" Left
    keys "$(cell "$tile" 58 "$RING")" KP_Enter
    check "the keypad's Enter places on tile $tile and says its new object" \
        said_last "$(cell "$tile" 58 "$RING")"
    placed+=("$tile=0x3A")
done
keys "Layout saved!" ctrl+s
keys "$(cell $((cursor - 2)) 58 "$RING")" Return
same_layout "$FILES/stage.bin" "$WORK/stage.bin" "${placed[@]}"
stop_orca
close_window "$MAIN"
expect_exit 0

echo
echo "What Orca said after each key:"
cat "$TRANSCRIPT"
# Orca's own logs stay beside the screenshots when a check failed.
((FAILURES == 0)) || cp "$WORK"/*.log "$WORK"/*.out "$SHOTS"/
finish
