#!/bin/bash
# SPDX-License-Identifier: MIT
# Tiled's extension saving layouts where the save must fail, in the real
# Tiled (Debian's 1.8): a full disk and a file nobody may write keep the old
# layout byte for byte, the reason is told and the exit is not 0, through
# tiled --export-map and through the window (Ctrl+S under Xvfb, the error box
# looked at). A folder that may not be written takes the layout in place, as
# every save of ours does, and refuses a new file there.
# usage: saves.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
source "$(dirname "$0")/../support/xvfb.sh"
q9_init "$@"
skip_check() { echo "  SKIPPED: $*"; }
cd "$WORK" || exit 1
q=$Q9LAYOUT
SHOTS=${E2E_SHOTS:-$WORK/shots}
mkdir -p "$SHOTS" home runtime tmp
chmod 700 runtime
chmod 1777 tmp
chmod 755 "$WORK"
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime TMPDIR=$WORK/tmp
unset XDG_CONFIG_HOME WAYLAND_DISPLAY
MOUNTED=
XVFB_PID=
TILED_PID=
cleanup() {
    [ -n "$TILED_PID" ] && kill "$TILED_PID" 2>/dev/null
    xvfb_stop
    [ -n "$MOUNTED" ] && umount -l "$MOUNTED"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Tiled as the user nobody, when this script runs as root and the row asks.
AS=()
as_nobody() { [ "$(id -u)" = 0 ] && AS=(setpriv --reuid=65534 --regid=65534 --clear-groups); }
tiled_export() {
    run env QT_QPA_PLATFORM=offscreen "${AS[@]}" tiled --export-map q9layout "$@"
    grep -v '^QStandardPaths:' "$ERR" >"$ERR.kept"
    mv "$ERR.kept" "$ERR"
}

step "the extension, and a map to save"
run "$q" tiled-extension
expect "tiled-extension" 0 0 || finish
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7) % 256 for i in range(4096)))' >new.bin
head -c 4096 /dev/urandom >old.bin
run env QT_QPA_PLATFORM=offscreen tiled --export-map new.bin new.tmx
expect "new.bin -> new.tmx" 0 || finish
chmod -R a+rX "$WORK"
chmod 700 runtime

# The places: name|folder|file. Each starts with old.bin as its layout.
full=$WORK/full
readonlyfile=$WORK/readonlyfile
readonlyfolder=$WORK/readonlyfolder
mkdir -p "$full" "$readonlyfile" "$readonlyfolder"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=12k tmpfs "$full"; then
    MOUNTED=$full
else
    FULL_SKIP="needs root to mount a small tmpfs (CI runs as root)"
fi
# place NAME: its folder as the row needs it, old.bin as its layout.
place() {
    case $1 in
    full)
        cp old.bin "$full/f.bin"
        head -c 100000 /dev/zero >"$full/filler" 2>/dev/null
        ;;
    readonlyfile)
        cp old.bin "$readonlyfile/f.bin"
        chmod 444 "$readonlyfile/f.bin"
        ;;
    readonlyfolder)
        chmod 755 "$readonlyfolder"
        cp old.bin "$readonlyfolder/f.bin"
        chmod 666 "$readonlyfolder/f.bin"
        chmod 555 "$readonlyfolder"
        as_nobody
        ;;
    esac
}
listing() { (cd "$1" && ls -lAi --time-style=+ | sed 1d); }

step "tiled --export-map where the save must fail: the old layout stays, the reason is told"
for name in full readonlyfile; do
    AS=()
    if [ "$name" = full ] && [ -z "$MOUNTED" ]; then
        skip_check "$name: $FULL_SKIP"
        continue
    fi
    place $name
    folder=$WORK/$name
    before=$(listing "$folder")
    tiled_export new.tmx "$folder/f.bin"
    case $name in
    full) reason="No space left on device" ;;
    readonlyfile) reason="Permission denied" ;;
    esac
    if [ "$STATUS" != 0 ] && grep -qF "q9layout: $folder/f.bin: $reason; the file is as it was" "$ERR" &&
        cmp -s old.bin "$folder/f.bin" && [ "$(listing "$folder")" = "$before" ]; then
        ok "$name: status $STATUS, the old layout byte for byte, nothing else there; said: $(head -1 "$ERR")"
    else
        fail_check "$name: status $STATUS, old layout kept: $(cmp -s old.bin "$folder/f.bin" && echo yes || echo no)"
        show_run
        diff <(echo "$before") <(listing "$folder") | sed 's/^/    /'
    fi
done
# A folder the user may not write: the layout goes in place, and a new
# file cannot be made there.
place readonlyfolder
inode=$(stat -c %i "$readonlyfolder/f.bin")
tiled_export new.tmx "$readonlyfolder/f.bin"
if [ "$STATUS" = 0 ] && cmp -s new.bin "$readonlyfolder/f.bin" &&
    [ "$(stat -c %i "$readonlyfolder/f.bin")" = "$inode" ] && [ "$(ls -A "$readonlyfolder")" = f.bin ]; then
    ok "read-only folder: the layout saved in place, as nobody, status 0"
else
    fail_check "read-only folder, file there: status $STATUS"; show_run
fi
tiled_export new.tmx "$readonlyfolder/g.bin"
if [ "$STATUS" != 0 ] && grep -qF "q9layout: $readonlyfolder/g.bin: Permission denied" "$ERR" &&
    [ "$(ls -A "$readonlyfolder")" = f.bin ]; then
    ok "read-only folder, new file: status $STATUS, nothing made; said: $(head -1 "$ERR")"
else
    fail_check "read-only folder, new file: status $STATUS"; show_run
fi
AS=()

step "Ctrl+S in Tiled's window where the save must fail: the error box names the reason"
if ! xvfb_start; then
    fail_check "no Xvfb"
    finish
fi
# first_window TRIES SEARCH...: the first visible window that xdotool's
# search SEARCH finds, waited for TRIES tenths of a second.
first_window() {
    local tries=$1 id
    shift
    for _ in $(seq 1 "$tries"); do
        id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# save_in_window NAME FILE: opens FILE in Tiled, presses Ctrl+S once the map
# is open and waits for what the save does: an error box, or FILE written.
# Leaves BOX as the error box's window, or empty when none came, and WRITTEN
# as "yes" when FILE's modification time moved.
save_in_window() {
    local name=$1 file=$2 main mtime
    BOX=
    WRITTEN=
    env QT_QPA_PLATFORM=xcb "${AS[@]}" tiled --new-instance "$file" >"$WORK/tiled.out" 2>&1 &
    TILED_PID=$!
    if ! main=$(first_window 300 --pid "$TILED_PID"); then
        fail_check "$name: Tiled showed no window"
        return 1
    fi
    # The map is open once the window's title names its file.
    map_open() { [[ $(xdotool getwindowname "$main" 2>/dev/null) == "${file##*/} "* ]]; }
    if ! wait_until map_open; then
        fail_check "$name: Tiled's title does not name ${file##*/}: $(xdotool getwindowname "$main")"
        return 1
    fi
    xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowactivate --sync "$main"
    import -window root "$WORK/beneath.png"
    mtime=$(stat -c %.9Y "$file")
    xdotool key --clearmodifiers ctrl+s
    answered() {
        BOX=$(xdotool search --onlyvisible --name '^Error Saving File$' 2>/dev/null | head -1)
        [ -n "$BOX" ] || [ "$(stat -c %.9Y "$file")" != "$mtime" ]
    }
    wait_until answered
    [ "$(stat -c %.9Y "$file")" != "$mtime" ] && WRITTEN=yes
    # A write that fails late is told after the file changed.
    [ -n "$BOX" ] || BOX=$(first_window 100 --name '^Error Saving File$')
    if [ -z "$BOX" ]; then
        import -window root "$SHOTS/$name.png"
        return 0
    fi
    # The box is drawn once its place no longer shows what lay beneath it.
    box_drawn() {
        local X Y WIDTH HEIGHT SCREEN WINDOW
        eval "$(xdotool getwindowgeometry --shell "$BOX")"
        import -window root "$SHOTS/$name.png" &&
            convert "$WORK/beneath.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/was.png" &&
            convert "$SHOTS/$name.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/is.png" &&
            ! compare -metric AE "$WORK/was.png" "$WORK/is.png" null: 2>/dev/null
    }
    wait_until box_drawn || fail_check "$name: the error box is not drawn (screenshot $SHOTS/$name.png)"
}
close_tiled() {
    [ -n "$BOX" ] && xdotool key --window "$BOX" Return 2>/dev/null
    kill "$TILED_PID" 2>/dev/null
    wait "$TILED_PID" 2>/dev/null
    TILED_PID=
}
for name in full readonlyfile readonlyfolder; do
    AS=()
    if [ "$name" = full ] && [ -z "$MOUNTED" ]; then
        skip_check "$name in the window: $FULL_SKIP"
        continue
    fi
    rm -f "$WORK/$name/g.bin"
    place $name
    folder=$WORK/$name
    inode=$(stat -c %i "$folder/f.bin")
    before=$(listing "$folder")
    save_in_window "$name" "$folder/f.bin" || { close_tiled; continue; }
    if [ "$name" = readonlyfolder ]; then
        # The map Tiled read from old.bin, written back in place.
        if [ -z "$BOX" ] && [ "$WRITTEN" = yes ] && cmp -s old.bin "$folder/f.bin" &&
            [ "$(stat -c %i "$folder/f.bin")" = "$inode" ] && [ "$(ls -A "$folder")" = f.bin ]; then
            ok "$name in the window: saved in place, no error box (screenshot $SHOTS/$name.png)"
        else
            fail_check "$name in the window: error box '${BOX:+shown}', written: '$WRITTEN', $(cat "$WORK/tiled.out")"
        fi
    elif [ -n "$BOX" ] && grep -qF "q9layout: $folder/f.bin: " "$WORK/tiled.out" &&
        cmp -s old.bin "$folder/f.bin" && [ "$(listing "$folder")" = "$before" ]; then
        ok "$name in the window: the error box came, the old layout byte for byte (screenshot $SHOTS/$name.png); Tiled said: $(grep -F 'q9layout:' "$WORK/tiled.out" | head -1)"
    else
        fail_check "$name in the window: box ${BOX:-none}, old layout kept: $(cmp -s old.bin "$folder/f.bin" && echo yes || echo no); Tiled said: $(cat "$WORK/tiled.out")"
    fi
    close_tiled
done
finish
