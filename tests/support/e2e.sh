# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the end-to-end scripts: starts their own Xvfb, runs the editor in
# the background and drives it with xdotool the way a person would.
#
#   source ../support/e2e.sh; e2e_init "$@"      # arguments: q9editor wmclose
#
# Every wait is a bounded poll; a failure prints what was expected and seen
# and ends the script with a non-zero status. The program, the Xvfb and the
# scratch folder are removed on the way out, whatever happened.

# The e2e scripts' folder, where their Python helpers are.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && pwd)
# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# shellcheck source=program.sh
source "$(dirname "${BASH_SOURCE[0]}")/program.sh"
# shellcheck source=waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

APP_LOG=
WORK=
SHOTS=

E2E_EXIT_HOOKS=()

say() { printf '%s: %s\n' "$E2E_NAME" "$*"; }
# Ends the test at once as failed, saying why.
fail_test() {
    printf '%s: FAIL: %s\n' "$E2E_NAME" "$*" >&2
    exit 1
}
# The program's failures (program.sh) end the test too.
app_failed() { fail_test "$@"; }

# e2e_own_bus "$@": runs the script again inside a D-Bus session of its own,
# where the accessibility bus starts on demand. The bus puts its socket in
# the runtime folder (else in ~/.cache/at-spi/, one for every test of the
# user), so that folder is the session's own too: tests side by side would
# otherwise take each other's bus.
e2e_own_bus() {
    [ -n "${E2E_BUS_RUNTIME:-}" ] && return 0
    E2E_BUS_RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/e2e-bus.XXXXXX") || exit 1
    export E2E_BUS_RUNTIME XDG_RUNTIME_DIR=$E2E_BUS_RUNTIME
    exec dbus-run-session -- bash "$0" "$@"
}
# e2e_on_exit COMMAND: runs COMMAND on the way out, before the program and
# the Xvfb are stopped, for what a script started of its own.
e2e_on_exit() { E2E_EXIT_HOOKS+=("$1"); }

# stop_pid PID [SECONDS]: asks the process to end (SIGTERM), waits for it
# (3 s unless given), then kills it; either way it is reaped.
stop_pid() {
    local pid=$1 tries=$((${2:-3} * 20)) i
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < tries; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# start_openbox: a window manager on the test's display, until the test ends;
# returns once it has claimed the screen.
start_openbox() {
    command -v openbox >/dev/null || fail_test "openbox is not installed"
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    e2e_on_exit stop_openbox
    local i
    for ((i = 0; i < 200; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail_test "openbox did not start"
}

stop_openbox() {
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
}

e2e_cleanup() {
    local status=$? hook
    if [ "$status" -ne 0 ] && [ -n "${XVFB_PID:-}" ] && [ -n "$SHOTS" ] &&
        import -window root "$SHOTS/failure.png" 2>/dev/null &&
        [ "$SHOTS" != "$WORK/shots" ]; then
        echo "screen at the failure: $SHOTS/failure.png" >&2
    fi
    for hook in "${E2E_EXIT_HOOKS[@]}"; do
        "$hook" || true
    done
    stop_app
    if [ "$status" -ne 0 ] && [ -n "$APP_LOG" ] && [ -s "$APP_LOG" ]; then
        echo "--- program output ---" >&2
        cat "$APP_LOG" >&2
    fi
    # The screenshots stay for a look when the test failed, or when asked.
    if [ "$status" -ne 0 ] && [ -n "$SHOTS" ] && [ "$SHOTS" = "$WORK/shots" ] &&
        [ -n "$(ls -A "$SHOTS" 2>/dev/null)" ]; then
        local kept
        if kept=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$E2E_NAME-shots.XXXXXX") &&
            cp -a "$SHOTS"/. "$kept"/; then
            echo "screenshots kept in $kept" >&2
        fi
    fi
    [ -n "$WORK" ] && rm -rf "$WORK"
    [ -n "${E2E_BUS_RUNTIME:-}" ] && rm -rf "$E2E_BUS_RUNTIME"
    xvfb_stop
    exit "$status"
}

e2e_init() {
    E2E_NAME=$(basename "$0" .sh)
    APP=${1:?usage: $0 path/to/q9editor path/to/wmclose}
    WMCLOSE=${2:?usage: $0 path/to/q9editor path/to/wmclose}
    [ -x "$APP" ] || fail_test "no program at $APP"
    [ -x "$WMCLOSE" ] || fail_test "no wmclose at $WMCLOSE"
    # The program runs in a folder of its own.
    APP=$(realpath "$APP") WMCLOSE=$(realpath "$WMCLOSE")
    local tool
    for tool in Xvfb xdotool xdpyinfo xprop xwininfo import convert python3; do
        command -v "$tool" >/dev/null || fail_test "$tool is not installed"
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$E2E_NAME.XXXXXX")
    APP_LOG=$WORK/program.log
    # Screenshots: in the test's own folder, kept if it fails; in a folder of
    # its own under $E2E_SHOTS when that names one.
    if [ -n "${E2E_SHOTS:-}" ]; then
        SHOTS=$E2E_SHOTS/$E2E_NAME
        mkdir -p "$SHOTS"
    else
        SHOTS=$WORK/shots
        mkdir "$SHOTS"
    fi
    # The layouts and the program's working folder, apart from the scripts'
    # own files so that their listing shows only what the program made.
    FILES=$WORK/files
    mkdir "$FILES"
    trap e2e_cleanup EXIT
    xvfb_start || exit 1
    ROOT_WINDOW=$(xwininfo -root -int | sed -n 's/.*Window id: \([0-9]*\).*/\1/p')
    export QT_QPA_PLATFORM=xcb
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # No settings of earlier runs (such as the dialogs' last folder).
    export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
    mkdir -p "$XDG_CONFIG_HOME"
    say "display $DISPLAY, scratch folder $WORK"
}

# expect_exit STATUS [SECONDS]: wait_app_exit, and the status must be STATUS.
expect_exit() {
    wait_app_exit "${2:-10}"
    [ "$APP_RC" -eq "$1" ] || fail_test "exit status: expected $1, saw $APP_RC"
}

# mapped_windows: the ids of the mapped windows but the root. Qt names its
# menus in _NET_WM_NAME alone, which "search --name" does not read.
mapped_windows() {
    xdotool search --onlyvisible --name '' 2>/dev/null | grep -vx "$ROOT_WINDOW" || true
}

# visible_windows: "id<TAB>type<TAB>name" of every mapped window.
visible_windows() {
    local id
    for id in $(mapped_windows); do
        printf '%s\t%s\t%s\n' "$id" "$(window_type "$id")" "$(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# window_type ID: POPUP for a window that bypasses the window manager (Qt's
# menus; their _NET_WM_WINDOW_TYPE says DROPDOWN_MENU only the first time one
# opens), else the first of its _NET_WM_WINDOW_TYPE, such as NORMAL or DIALOG.
window_type() {
    if xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
        echo POPUP
        return
    fi
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*/\1/p'
}

# wait_window NAME [TYPE] [SECONDS]: prints the id of the one mapped window
# called exactly NAME (and of window_type TYPE, when given).
wait_window() {
    local name=$1 type=${2:-} limit=$((${3:-10} * 20)) i id found
    for ((i = 0; i < limit; i++)); do
        app_running || fail_test "the program ended while waiting for window '$name'"
        found=()
        for id in $(mapped_windows); do
            [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ] || continue
            [ -z "$type" ] || [ "$(window_type "$id")" = "$type" ] || continue
            found+=("$id")
        done
        if [ "${#found[@]}" -eq 1 ]; then
            echo "${found[0]}"
            return 0
        fi
        [ "${#found[@]}" -gt 1 ] && fail_test "${#found[@]} windows called '$name'"
        sleep 0.05
    done
    echo "mapped windows:" >&2
    visible_windows >&2
    fail_test "no window '$name'${type:+ of type $type} within ${3:-10} s"
}

# wait_gone ID [SECONDS]: waits until the window is no longer mapped.
wait_gone() {
    local limit=$((${2:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        mapped_windows | grep -qx "$1" || return 0
        sleep 0.05
    done
    fail_test "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) is still open"
}

# window_geometry ID PREFIX: PREFIX_X, PREFIX_Y, PREFIX_W, PREFIX_H of the
# window's own area on the screen, without a frame that a window manager
# puts around it.
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    printf -v "$2_X" %s "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")"
    printf -v "$2_Y" %s "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
    printf -v "$2_W" %s "$(sed -n 's/^ *Width: *//p' <<<"$info")"
    printf -v "$2_H" %s "$(sed -n 's/^ *Height: *//p' <<<"$info")"
}

# wait_popup: a pop-up of the program (a list or a menu) is open: POPUP_ID at
# POPUP_X, POPUP_Y, POPUP_W x POPUP_H. Qt keeps a window of 1 x 1 pixel of
# that kind off the screen, which does not count.
wait_popup() {
    local i id
    for ((i = 0; i < 200; i++)); do
        for id in $(mapped_windows); do
            [ "$(window_type "$id")" = POPUP ] || continue
            window_geometry "$id" POPUP
            ((POPUP_W > 1)) || continue
            POPUP_ID=$id
            say "pop-up $id at $POPUP_X,$POPUP_Y, ${POPUP_W}x$POPUP_H"
            return 0
        done
        sleep 0.05
    done
    fail_test "no pop-up opened"
}

caption() { xdotool getwindowname "$MAIN"; }

# wait_main: waits for the main window with its start caption; sets MAIN and
# its place WX WY and size WW WH.
wait_main() {
    MAIN=$(wait_window "$START_CAPTION" NORMAL)
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$MAIN")
    WX=$(sed -n 's/^X=//p' <<<"$geometry")
    WY=$(sed -n 's/^Y=//p' <<<"$geometry")
    WW=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    WH=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    say "main window $MAIN at $WX,$WY size ${WW}x$WH, caption '$(caption)'"
}

focus() { xdotool windowfocus --sync "$1"; }

# type_in_dialog TITLE TEXT: types TEXT into the file dialog TITLE, then Return.
type_in_dialog() {
    local dialog
    dialog=$(wait_window "$1" DIALOG)
    focus "$dialog"
    # The name field has the focus; whatever it offers is replaced.
    xdotool key ctrl+a
    xdotool type --delay 15 "$2"
    xdotool key Return
    say "typed '$2' and Return in the '$1' dialog"
    wait_gone "$dialog"
}

# confirm_box: waits for the program's message box, measures the width of its
# text (BOX_TEXT_WIDTH, in pixels) and presses Return on it.
confirm_box() {
    local box
    box=$(wait_window "$APP_TITLE" DIALOG)
    # The box cannot be read through X; its text's width tells the short
    # "Layout saved!" from "An error occurred while saving.". The text lies
    # above the button, in the upper part of the box.
    import -window "$box" "$WORK/box.png"
    BOX_TEXT_WIDTH=$(convert "$WORK/box.png" -crop 100%x45%+0+0 +repage -fuzz 15% -trim \
        -format '%w' info:)
    focus "$box"
    xdotool key Return
    wait_gone "$box"
    say "message box $box (text ${BOX_TEXT_WIDTH} px wide) confirmed with Return"
}

# --- hovering -------------------------------------------------------------
#
# The caption names the tile under the pointer after every move, so a hover
# is read by moving first to a reset point on another tile and then to the
# target, and waiting for the caption to name a tile other than the reset's.

_LAST_RESET=

_parse_caption() {
    [[ $1 =~ $TILE_RE ]] || return 1
    HOVER_INDEX=${BASH_REMATCH[1]}
}

# hover X Y: moves the pointer to screen point X,Y and reads the caption
# (HOVER_CAPTION) and the tile it names (HOVER_INDEX).
hover() {
    local x=$1 y=$2 k rx ry before i reset_index=-1
    # Three reset points 48 px apart near the lower right of the view: at most
    # one of them can share a tile with the target.
    for k in 0 1 2; do
        rx=$((WX + WW - 60 - 48 * k))
        ry=$((WY + WH - 60))
        [ "$k" = "$_LAST_RESET" ] && continue
        if ((x - rx >= TILE || rx - x >= TILE || y - ry >= TILE || ry - y >= TILE)); then
            break
        fi
    done
    _LAST_RESET=$k
    before=$(caption)
    xdotool mousemove "$rx" "$ry"
    for ((i = 0; i < 30; i++)); do
        [ "$(caption)" != "$before" ] && break
        sleep 0.05
    done
    # No change within the wait means the reset tile was the one named.
    _parse_caption "$(caption)" && reset_index=$HOVER_INDEX
    xdotool mousemove "$x" "$y"
    for ((i = 0; i < 100; i++)); do
        HOVER_CAPTION=$(caption)
        if _parse_caption "$HOVER_CAPTION" && [ "$HOVER_INDEX" != "$reset_index" ]; then
            return 0
        fi
        sleep 0.05
    done
    fail_test "hovering $x,$y: the caption names no tile but the reset point's: '$(caption)'"
}

# locate_grid: finds where tile 0's top-left corner lies on screen (GRID_X,
# GRID_Y; beyond the window's corner when the view is scrolled) by finding a
# row and a column edge under the pointer.
locate_grid() {
    local px=$((WX + 400)) py=$((WY + 150)) row column lo hi mid
    hover "$px" "$py"
    row=$((HOVER_INDEX / 64))
    column=$((HOVER_INDEX % 64))
    lo=$((px - TILE)) hi=$px
    while ((hi - lo > 1)); do
        mid=$(((lo + hi) / 2))
        hover "$mid" "$py"
        if ((HOVER_INDEX % 64 == column)); then hi=$mid; else lo=$mid; fi
    done
    GRID_X=$((hi - TILE * column))
    lo=$((py - TILE)) hi=$py
    while ((hi - lo > 1)); do
        mid=$(((lo + hi) / 2))
        hover "$px" "$mid"
        if ((HOVER_INDEX / 64 == row)); then hi=$mid; else lo=$mid; fi
    done
    GRID_Y=$((hi - TILE * row))
    say "tile 0 lies at $GRID_X,$GRID_Y on screen (window at $WX,$WY)"
}

# tile_point INDEX: TX TY, the screen point at the middle of the tile.
tile_point() {
    TX=$((GRID_X + TILE * ($1 % 64) + TILE / 2))
    TY=$((GRID_Y + TILE * ($1 / 64) + TILE / 2))
}

# hover_tile INDEX: hovers the tile and checks that the caption names it.
hover_tile() {
    tile_point "$1"
    # Roughly the view: the window less its menu bar and scroll bars.
    ((TX > WX && TX < WX + WW - 16 && TY > WY + 16 && TY < WY + WH - 16)) ||
        fail_test "tile $1 (at $TX,$TY) is out of view"
    hover "$TX" "$TY"
    [ "$HOVER_INDEX" = "$1" ] || fail_test "pointer at $TX,$TY: expected tile $1, the caption names tile $HOVER_INDEX"
}

# tile_pixels INDEX: a digest of what the tile shows on screen.
tile_pixels() {
    tile_point "$1"
    import -window root -crop "${TILE}x${TILE}+$((TX - TILE / 2))+$((TY - TILE / 2))" +repage \
        rgb:- | md5sum | cut -d' ' -f1
}

# click_picker: clicks the picker's text field, left of its arrow button; the
# picker lies at 8,16 on the grid.
click_picker() {
    xdotool mousemove $((GRID_X + 8 + 30)) $((GRID_Y + 16 + 10)) click 1
}

# click_tile INDEX: clicks the tile and waits until it shows another picture.
click_tile() {
    local before i
    hover_tile "$1"
    before=$(tile_pixels "$1")
    xdotool click 1
    for ((i = 0; i < 100; i++)); do
        [ "$(tile_pixels "$1")" != "$before" ] && return 0
        sleep 0.05
    done
    fail_test "clicked tile $1: its picture did not change"
}

# --- files ----------------------------------------------------------------

# make_layout FILE PYTHON-EXPRESSION: a layout whose tile i holds the value of
# the expression (in i), modulo 256.
make_layout() {
    python3 - "$1" "$2" <<'EOF'
import sys
path, expression = sys.argv[1], sys.argv[2]
data = bytes(eval(expression, {}, {"i": i}) % 256 for i in range(4096))
open(path, "wb").write(data)
EOF
}

# expect_layout FILE BASE-FILE [INDEX=CODE ...]: FILE is 4096 bytes, equal to
# BASE-FILE but for the tiles listed.
expect_layout() {
    local file=$1 base=$2
    shift 2
    python3 - "$file" "$base" "$@" <<'EOF' || fail_test "contents of $file (see above)"
import sys
path, base = sys.argv[1], sys.argv[2]
try:
    data = open(path, "rb").read()
except OSError as error:
    sys.exit(f"cannot read {path}: {error}")
expected = bytearray(open(base, "rb").read())
for change in sys.argv[3:]:
    index, code = change.split("=")
    expected[int(index)] = int(code, 0)
if len(data) != 4096:
    sys.exit(f"{path}: {len(data)} bytes, expected 4096")
wrong = [i for i in range(4096) if data[i] != expected[i]]
for i in wrong[:10]:
    print(f"{path}: tile {i} holds 0x{data[i]:02X}, expected 0x{expected[i]:02X}", file=sys.stderr)
if wrong:
    sys.exit(f"{path}: {len(wrong)} tiles differ")
EOF
    say "$file holds the expected 4096 bytes${*:+ (changed: $*)}"
}

# expect_listing FOLDER NAME...: the folder holds exactly these entries,
# hidden ones included.
expect_listing() {
    local folder=$1 seen expected
    shift
    seen=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
    [ "$seen" = "$expected" ] || fail_test "$folder holds '$seen', expected '$expected'"
}

# close_window ID: asks the window to close as a window manager would.
close_window() {
    "$WMCLOSE" "$1" || fail_test "wmclose $1 failed"
    say "sent WM_DELETE_WINDOW to $1"
}

# screenshot NAME: the whole screen into $SHOTS/NAME.png.
screenshot() {
    import -window root "$SHOTS/$1.png"
    say "screenshot $SHOTS/$1.png"
}
