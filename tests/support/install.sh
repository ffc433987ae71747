# Sourced by the install tests: reporting, the expected installed files, and
# driving an installed program under Xvfb.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program.sh"

PROGRAM_PID=
WORK=

# Ends what the test started and removes its folder.
cleanup() {
    stop_program
    xvfb_stop
    [ -n "$WORK" ] && rm -rf "$WORK"
}

# cleanup, the test's exit handler since install_test_init, stops the server.
start_display() {
    xvfb_start
}

# require_relative DIR...: the checks place the folders under a prefix.
require_relative() {
    local dir
    for dir in "$@"; do
        if [[ $dir == /* ]]; then
            fail_check "install folder $dir is absolute; these checks need folders under the prefix"
            finish
        fi
    done
}

# install_test_init NAME BUILD-DIR SOURCE-DIR APPDIR BINDIR DATADIR: sets
# build, source, appdir, bindir and datadir from the test's arguments, and
# WORK (and work) to a scratch folder that is removed on the way out.
# shellcheck disable=SC2034 # the variables are for the script that sources this
install_test_init() {
    build=$2 source=$3 appdir=$4 bindir=$5 datadir=$6
    require_relative "$appdir" "$bindir" "$datadir"
    WORK=$(mktemp -d "/tmp/$1.XXXXXX")
    work=$WORK
    trap cleanup EXIT
}

# run_logged LOG FAILURE COMMAND...: runs COMMAND with its output in LOG; if
# it fails, reports FAILURE followed by the log.
run_logged() {
    local log=$1 failure=$2
    shift 2
    "$@" >"$log" 2>&1 && return 0
    fail_check "$failure"
    sed 's/^/    /' "$log"
    return 1
}

# The names the program loads from its folder; users replace these files.
PICTURES=(qmark.bmp block.bmp bumprlarge.bmp goal.bmp 1up.bmp up.bmp down.bmp rblock.bmp
          roundblock.bmp glass.bmp glass2.bmp glass3.bmp glass4.bmp ring.bmp
          emerald1.bmp emerald2.bmp emerald3.bmp emerald4.bmp emerald5.bmp emerald6.bmp
          ghostblock.bmp)

# The programs installed beside the pictures, each with a link on the PATH and
# a manual page.
PROGRAMS=(q9editor q9layout)

# The sizes of the icon in hicolor, besides the scalable one; 32 is the
# 16-colour picture of the window's design, the others are drawn for their size.
ICON_SIZES=(16 24 32 48 64 128 256)

# icon_source SIZE: the file in pictures/ that is installed for that size.
icon_source() {
    if [ "$1" = 32 ]; then echo q9editor.png; else echo "q9editor-$1.png"; fi
}

# expected_files APPDIR BINDIR DATADIR: every file and link of an installed
# tree relative to its prefix, sorted; nothing else may be installed.
expected_files() {
    local appdir=$1 bindir=$2 datadir=$3 picture size
    {
        for program in "${PROGRAMS[@]}"; do
            echo "$bindir/$program"
            echo "$appdir/$program"
            echo "$datadir/man/man1/$program.1.gz"
        done
        echo "$appdir/q9layout-render"
        echo "$datadir/bash-completion/completions/q9layout"
        echo "$datadir/zsh/vendor-completions/_q9layout"
        for picture in "${PICTURES[@]}"; do echo "$appdir/$picture"; done
        echo "$datadir/applications/q9editor.desktop"
        for size in "${ICON_SIZES[@]}"; do
            echo "$datadir/icons/hicolor/${size}x$size/apps/q9editor.png"
        done
        echo "$datadir/icons/hicolor/scalable/apps/q9editor.svg"
    } | LC_ALL=C sort
}

# expect_files WHERE LISTING APPDIR BINDIR DATADIR: LISTING, sorted and one a
# line, names exactly the files that expected_files does.
expect_files() {
    local where=$1 seen=$2 expected
    expected=$(expected_files "$3" "$4" "$5")
    if [ "$seen" = "$expected" ]; then
        ok "exactly the $(echo "$expected" | wc -l) expected files $where"
    else
        fail_check "the files $where differ from the expected ones (< expected, > seen):"
        diff <(echo "$expected") <(echo "$seen") | grep '^[<>]' | sed 's/^/    /'
    fi
}

# check_tree ROOT APPDIR BINDIR DATADIR SOURCE: the files under an installed
# prefix (or an unpacked package) against what the program needs.
check_tree() {
    local root=$1 appdir=$2 bindir=$3 datadir=$4 source=$5

    local seen
    seen=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    expect_files "under $root" "$seen" "$appdir" "$bindir" "$datadir"

    local name
    for name in "${PROGRAMS[@]}"; do
        check_program "$root" "$appdir" "$bindir" "$datadir" "$name"
    done

    local picture bad=0
    for picture in "${PICTURES[@]}"; do
        if ! cmp -s "$root/$appdir/$picture" "$source/pictures/$picture"; then
            fail_check "$appdir/$picture missing or not the same as pictures/$picture"
            bad=1
        fi
    done
    [ $bad -eq 0 ] && ok "all ${#PICTURES[@]} pictures beside the program, the same as in pictures/"

    # The renderer finds the installed pictures beside itself, with no display.
    local render=$root/$appdir/q9layout-render scratch
    scratch=$(mktemp -d)
    head -c 4096 /dev/urandom >"$scratch/layout.bin"
    if (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            "$render" layout.bin -o out.png --scale 2 2>"$scratch/err") &&
        file -b "$scratch/out.png" | grep -q 'PNG image data, 3072 x 3072'; then
        ok "$appdir/q9layout-render draws a layout: $(file -b "$scratch/out.png" | cut -d, -f1-2)"
    else
        fail_check "$appdir/q9layout-render did not draw a layout: $(cat "$scratch/err" 2>/dev/null)"
    fi
    rm -rf "$scratch"

    local desktop=$root/$datadir/applications/q9editor.desktop output
    if output=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$output" ]; then
        ok "desktop-file-validate accepts $datadir/applications/q9editor.desktop, no remarks"
    else
        fail_check "desktop-file-validate on the desktop entry: ${output:-exit status non-zero}"
    fi
    local line
    for line in "Type=Application" "Name=Varnik's Q9 Special Stage Editor" "Exec=q9editor" \
                "Icon=q9editor" "Terminal=false" "StartupWMClass=q9editor"; do
        if grep -qxF "$line" "$desktop"; then
            ok "desktop entry has $line"
        else
            fail_check "desktop entry lacks the line $line"
        fi
    done
    if grep -qE '^Categories=.+;$' "$desktop"; then
        ok "desktop entry has $(grep '^Categories=' "$desktop")"
    else
        fail_check "desktop entry has no Categories"
    fi

    local size icon bad_icons=0
    for size in "${ICON_SIZES[@]}"; do
        icon=$root/$datadir/icons/hicolor/${size}x$size/apps/q9editor.png
        if ! cmp -s "$icon" "$source/pictures/$(icon_source "$size")" ||
            ! file -b "$icon" | grep -q "PNG image data, $size x $size,"; then
            fail_check "icon $icon missing, not pictures/$(icon_source "$size") or not $size x $size: $(file -b "$icon" 2>&1)"
            bad_icons=1
        fi
    done
    [ $bad_icons -eq 0 ] && ok "icon in hicolor at ${ICON_SIZES[*]} pixels, each of its own size"
    icon=$root/$datadir/icons/hicolor/scalable/apps/q9editor.svg
    if cmp -s "$icon" "$source/pictures/q9editor.svg" && file -b "$icon" | grep -q 'SVG'; then
        ok "scalable icon: $(file -b "$icon")"
    else
        fail_check "scalable icon $icon missing, changed or no SVG: $(file -b "$icon" 2>&1)"
    fi
}

# check_program ROOT APPDIR BINDIR DATADIR NAME: the program NAME is an
# executable beside the pictures, the link on the PATH leads to it, and its
# manual page reads without a warning.
check_program() {
    local root=$1 appdir=$2 bindir=$3 datadir=$4 name=$5
    local link=$root/$bindir/$name program=$root/$appdir/$name

    if [ -x "$program" ] && file -b "$program" | grep -q 'ELF.*executable'; then
        ok "$appdir/$name is an executable: $(file -b "$program" | cut -d, -f1-2)"
    else
        fail_check "$appdir/$name is no executable: $(file -b "$program" 2>&1)"
    fi

    local want target
    want=$(realpath -m --relative-to="$root/$bindir" "$program")
    if [ -L "$link" ]; then
        target=$(readlink "$link")
        if [ "$target" = "$want" ]; then
            ok "$bindir/$name is a link to $target"
        else
            fail_check "$bindir/$name links to '$target', expected '$want'"
        fi
        if [ "$(readlink -f "$link")" = "$(readlink -f "$program")" ]; then
            ok "the link resolves to the installed program"
        else
            fail_check "the link resolves to '$(readlink -f "$link")', not to the program"
        fi
    else
        fail_check "$bindir/$name is no link: $(ls -ld "$link" 2>&1)"
    fi

    local page=$root/$datadir/man/man1/$name.1.gz output
    if ! file -b "$page" | grep -q 'gzip compressed data, max compression'; then
        fail_check "$datadir/man/man1/$name.1.gz is no page compressed with gzip -9: $(file -b "$page" 2>&1)"
    elif ! output=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
        [ -n "$output" ]; then
        fail_check "man --warnings on $name.1.gz: ${output:-exit status non-zero}"
    elif zcat "$page" | grep -q "^$name \\\\- "; then
        ok "$datadir/man/man1/$name.1.gz reads without a warning: $(zcat "$page" | grep -m1 "^$name ")"
    else
        fail_check "$name.1.gz has no NAME line for $name"
    fi
}

# check_q9layout LINK: the installed q9layout, started through its link on
# the PATH, works on a layout file.
check_q9layout() {
    local link=$1 layout=$WORK/q9layout-check.bin output
    head -c 4096 /dev/urandom >"$layout"
    printf '\x00' | dd of="$layout" bs=1 seek=100 conv=notrunc status=none
    if output=$("$link" --version 2>&1) && [[ $output =~ ^q9layout\ [0-9.]+$ ]]; then
        ok "$link --version: $output"
    else
        fail_check "$link --version: '$output'"
    fi
    if "$link" text "$layout" | "$link" build - -o "$layout.built" && cmp -s "$layout" "$layout.built"; then
        ok "q9layout text | q9layout build - gives the layout back"
    else
        fail_check "q9layout text | q9layout build - did not give the layout back"
    fi
    printf '\x25' | dd of="$layout.built" bs=1 seek=100 conv=notrunc status=none
    local status=0
    output=$("$link" diff "$layout" "$layout.built" 2>&1) || status=$?
    if [ $status = 1 ] &&
        [ "$output" = "tile 100 (column 36, row 1): 0 (0 - Empty Tile) -> 37 (25 - Bumper)" ]; then
        ok "q9layout diff: '$output', status 1"
    else
        fail_check "q9layout diff: status $status, '$output'"
    fi
    # render is handed on to the renderer installed beside the real file.
    if (unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
        "$link" render "$layout" -o "$layout.png") 2>"$layout.err" &&
        file -b "$layout.png" | grep -q 'PNG image data, 1536 x 1536'; then
        ok "q9layout render through the link: $(file -b "$layout.png" | cut -d, -f1-2)"
    else
        fail_check "q9layout render through the link: $(cat "$layout.err")"
    fi
}

# Qt keeps its file dialog settings under HOME; each run gets its own.
program_environment() {
    export QT_QPA_PLATFORM=xcb
    export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_RUNTIME_DIR=$1/home/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# wait_program_window NAME-REGEX SECONDS: prints the id of the program's
# first visible window whose name matches, or fails. xdotool takes several
# criteria as alternatives unless told --all.
wait_program_window() {
    local regex=$1 deadline=$((SECONDS + $2)) id
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "$regex" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$PROGRAM_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_caption WINDOW REGEX SECONDS: prints the window's name once it matches,
# or its last name and fails.
wait_caption() {
    local window=$1 regex=$2 deadline=$((SECONDS + $3)) name
    while :; do
        name=$(xdotool getwindowname "$window" 2>/dev/null)
        if [[ $name =~ $regex ]]; then
            echo "$name"
            return 0
        fi
        [ $SECONDS -ge $deadline ] && break
        sleep 0.1
    done
    echo "$name"
    return 1
}

start_program() {
    echo "  starting $1"
    "$1" >"$2" 2>&1 &
    PROGRAM_PID=$!
}

stop_program() {
    if [ -n "$PROGRAM_PID" ]; then
        kill "$PROGRAM_PID" 2>/dev/null
        wait "$PROGRAM_PID" 2>/dev/null
        PROGRAM_PID=
    fi
}

# wait_exit SECONDS: sets EXIT_STATUS to the program's exit status, or fails
# if it still runs. Not for a subshell: only this shell can wait for it.
wait_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
    EXIT_STATUS=0
    wait "$PROGRAM_PID" || EXIT_STATUS=$?
    PROGRAM_PID=
}

# The file dialog asks for a layout; its caption is Qt's own.
DIALOG_NAME='^Open$'

# run_cancel LINK LOG: the dialog comes up, Escape ends the program with 255.
run_cancel() {
    local dialog
    start_program "$1" "$2"
    if ! dialog=$(wait_program_window "$DIALOG_NAME" 20); then
        fail_check "no file dialog (a visible window named Open) appeared; program output:"
        sed 's/^/    /' "$2"
        stop_program
        return
    fi
    ok "file dialog window $dialog: '$(xdotool getwindowname "$dialog")'"
    xdotool windowfocus --sync "$dialog"
    xdotool key Escape
    if ! wait_exit 10; then
        fail_check "the program still runs 10 s after Escape"
        stop_program
    elif [ "$EXIT_STATUS" = 255 ]; then
        ok "Escape ended the program with status 255"
    else
        fail_check "Escape ended the program with status $EXIT_STATUS, expected 255"
    fi
}

# open_layout LINK LOG FILE: starts the program and picks FILE in its dialog.
# Sets MAIN_WINDOW to the main window, which exists unmapped behind the dialog:
# the windows that come later (the error box) may briefly carry its caption.
open_layout() {
    local dialog
    MAIN_WINDOW=
    start_program "$1" "$2"
    if ! dialog=$(wait_program_window "$DIALOG_NAME" 20); then
        fail_check "no file dialog appeared; program output:"
        sed 's/^/    /' "$2"
        return 1
    fi
    local windows
    windows=$(xdotool search --all --pid "$PROGRAM_PID" --name "^${START_CAPTION}\$" 2>/dev/null)
    if [ "$(echo "$windows" | grep -c .)" -ne 1 ]; then
        fail_check "expected one window '$START_CAPTION' behind the dialog, found: ${windows:-none}"
        return 1
    fi
    MAIN_WINDOW=$windows
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 5 "$3"
    xdotool key Return
}

# wait_mapped WINDOW SECONDS: the window is shown.
wait_mapped() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
        sleep 0.1
    done
    return 1
}

# program_windows: the names of the program's shown windows, for reports.
program_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null); do
        echo "    $w '$(xdotool getwindowname "$w")'"
    done
}

# main_shown WHEN: MAIN_WINDOW is shown within 20 s; if not, a failure that
# says when it should have been and which windows are shown instead.
main_shown() {
    wait_mapped "$MAIN_WINDOW" 20 && return 0
    fail_check "main window $MAIN_WINDOW not shown $1; shown instead:"
    program_windows
    return 1
}

# tile_in CAPTION: the tile number named by a hover caption.
tile_in() {
    local rest=${1#"$HOVER_PREFIX"}
    echo "${rest%%,*}"
}

# hover_names WINDOW X Y TILE WHAT: with the pointer moved to X,Y of the
# window, the caption names TILE; WHAT says where that is in the report.
hover_names() {
    local caption
    xdotool mousemove --window "$1" "$2" "$3"
    if caption=$(wait_caption "$1" "^${HOVER_PREFIX}$4, " 10); then
        ok "$5: '$caption'"
    else
        fail_check "$5: expected tile $4, caption '$caption'"
    fi
}

# run_hover LINK LOG FILE: a new layout opens a window of tiles, and moving
# the pointer over them names the tile under it, one apart across and 64 apart
# down, so the grid of 24 x 24 cells is there; without every picture the
# program builds no tiles.
run_hover() {
    local window caption first
    local regex="^${HOVER_PREFIX}([0-9]+), which is object nº 0\\("
    if ! open_layout "$1" "$2" "$3"; then
        stop_program
        return
    fi
    window=$MAIN_WINDOW
    if ! main_shown "after typing $3 and Return"; then
        stop_program
        return
    fi
    ok "typed $3 and Return: main window $window '$START_CAPTION'"

    xdotool mousemove --window "$window" 310 205
    if ! caption=$(wait_caption "$window" "$regex" 10); then
        fail_check "pointer at (310,205) of the window: caption stayed '$caption'; shown windows:"
        program_windows
        stop_program
        return
    fi
    first=$(tile_in "$caption")
    ok "pointer at (310,205): '$caption'"

    hover_names "$window" 334 205 $((first + 1)) "24 pixels right"
    hover_names "$window" 334 229 $((first + 65)) "24 pixels down"
    stop_program
}

# run_missing_picture LINK LOG FILE: the same run with a picture removed must
# show the error box and leave the caption alone, or the hover check above
# would not tell that the pictures were found.
run_missing_picture() {
    local box window caption
    if ! open_layout "$1" "$2" "$3"; then
        stop_program
        return
    fi
    if box=$(wait_program_window "^${APP_TITLE}\$" 20); then
        ok "error box $box '$APP_TITLE' came up"
    else
        fail_check "no error box '$APP_TITLE' came up"
        stop_program
        return
    fi
    xdotool windowfocus --sync "$box"
    xdotool key Return
    window=$MAIN_WINDOW
    if ! main_shown "after the error box"; then
        stop_program
        return
    fi
    xdotool mousemove --window "$window" 310 205
    sleep 0.5
    xdotool mousemove --window "$window" 334 229
    if caption=$(wait_caption "$window" "^${HOVER_PREFIX}" 2); then
        fail_check "the caption changed although there are no tiles: '$caption'"
    else
        ok "main window without tiles: caption still '$caption' after moving over it"
    fi
    stop_program
}
