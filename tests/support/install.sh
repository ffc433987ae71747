# SPDX-License-Identifier: MIT
# Sourced by the install tests: reporting, the expected installed files, and
# driving an installed program under Xvfb.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program.sh"

WORK=

# The program's notes and failures (program.sh), as the checks report them.
say() { echo "  $*"; }
app_failed() { fail_check "$@"; }

# Ends what the test started and removes its folder.
cleanup() {
    stop_app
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

# install_test_init NAME BUILD-DIR SOURCE-DIR BINDIR HELPERDIR APPDATADIR
# DATADIR: sets build, source, bindir, helperdir (q9layout-render's folder),
# appdata (the pictures' and Tiled's folder) and datadir from the test's
# arguments, and WORK (and work) to a scratch folder that is removed on the
# way out.
# shellcheck disable=SC2034 # the variables are for the script that sources this
install_test_init() {
    build=$2 source=$3 bindir=$4 helperdir=$5 appdata=$6 datadir=$7
    require_relative "$bindir" "$helperdir" "$appdata" "$datadir"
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

# The programs on the PATH, each with a manual page.
PROGRAMS=(q9editor q9layout)

# The example stages by name: each text in examples/, which the build makes
# into a layout and an install puts beside it in the documentation.
mapfile -t EXAMPLES < <(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" &&
    for text in *.txt; do [ "$text" = CMakeLists.txt ] || echo "${text%.txt}"; done)

# The sizes of the icon in hicolor, besides the scalable one; 32 is the
# 16-colour picture of the window's design, the others are drawn for their size.
ICON_SIZES=(16 24 32 48 64 128 256)

# The AppStream id, chosen once: software centres know the program by it, so
# it must never change.
APPSTREAM_ID=io.github.q9editor.q9editor

# icon_source SIZE: the file in pictures/ that is installed for that size.
icon_source() {
    if [ "$1" = 32 ]; then echo q9editor.png; else echo "q9editor-$1.png"; fi
}

# expected_files BINDIR HELPERDIR APPDATADIR DATADIR [package]: every file of
# an installed tree relative to its prefix, sorted; nothing else may be
# installed. The package has the Debian changelog beside the upstream one,
# both compressed, and lintian's overrides.
expected_files() {
    local bindir=$1 helperdir=$2 appdata=$3 datadir=$4 picture size example
    {
        if [ "${5:-}" = package ]; then
            echo "$datadir/lintian/overrides/q9editor"
            echo "$datadir/doc/q9editor/changelog.gz"
            echo "$datadir/doc/q9editor/changelog.Debian.gz"
        else
            echo "$datadir/doc/q9editor/CHANGELOG.md"
        fi
        echo "$datadir/doc/q9editor/copyright"
        for example in "${EXAMPLES[@]}"; do
            echo "$datadir/doc/q9editor/examples/$example.txt"
            echo "$datadir/doc/q9editor/examples/$example.bin"
        done
        echo "$datadir/metainfo/$APPSTREAM_ID.metainfo.xml"
        for program in "${PROGRAMS[@]}"; do
            echo "$bindir/$program"
            echo "$datadir/man/man1/$program.1.gz"
        done
        echo "$helperdir/q9layout-render"
        # q9layout-text, a link beside q9layout on the PATH: git's textconv.
        echo "$bindir/q9layout-text"
        echo "$datadir/man/man1/q9layout-text.1.gz"
        echo "$datadir/bash-completion/completions/q9layout"
        echo "$datadir/zsh/vendor-completions/_q9layout"
        for file in q9layout.js q9layout-codes.tsx q9layout-codes.png; do echo "$appdata/tiled/$file"; done
        for picture in "${PICTURES[@]}"; do echo "$appdata/$picture"; done
        echo "$datadir/applications/q9editor.desktop"
        for size in "${ICON_SIZES[@]}"; do
            echo "$datadir/icons/hicolor/${size}x$size/apps/q9editor.png"
        done
        echo "$datadir/icons/hicolor/scalable/apps/q9editor.svg"
    } | LC_ALL=C sort
}

# expect_files WHERE LISTING BINDIR HELPERDIR APPDATADIR DATADIR [package]:
# LISTING, sorted and one a line, names exactly the files that expected_files
# does.
expect_files() {
    local where=$1 seen=$2 expected
    expected=$(expected_files "$3" "$4" "$5" "$6" "${7:-}")
    if [ "$seen" = "$expected" ]; then
        ok "exactly the $(echo "$expected" | wc -l) expected files $where"
    else
        fail_check "the files $where differ from the expected ones (< expected, > seen):"
        diff <(echo "$expected") <(echo "$seen") | grep '^[<>]' | sed 's/^/    /'
    fi
}

# check_render RENDER: q9layout-render, where it is installed, draws a layout
# with the installed pictures, with no display.
check_render() {
    local render=$1 scratch
    scratch=$(mktemp -d)
    head -c 4096 /dev/urandom >"$scratch/layout.bin"
    if (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            "$render" layout.bin -o out.png --scale 2 2>"$scratch/err") &&
        file -b "$scratch/out.png" | grep -q 'PNG image data, 3072 x 3072'; then
        ok "$render draws a layout: $(file -b "$scratch/out.png" | cut -d, -f1-2)"
    else
        fail_check "$render did not draw a layout: $(cat "$scratch/err" 2>/dev/null)"
    fi
    rm -rf "$scratch"
}

# check_tiled_extension Q9LAYOUT SOURCE: the installed q9layout finds Tiled's
# extension where the install put it and hands it out whole.
check_tiled_extension() {
    local q9layout=$1 source=$2 scratch
    scratch=$(mktemp -d)
    if "$q9layout" tiled-extension "$scratch" >/dev/null 2>"$scratch/err" &&
        cmp -s "$scratch/q9layout/q9layout.js" "$source/tiled/q9layout.js" &&
        file -b "$scratch/q9layout/q9layout-codes.png" | grep -q 'PNG image data, 384 x 384' &&
        grep -q 'name="q9layout codes"' "$scratch/q9layout/q9layout-codes.tsx"; then
        ok "$q9layout tiled-extension puts the installed extension and its tileset in a folder"
    else
        fail_check "$q9layout tiled-extension: $(cat "$scratch/err" 2>/dev/null)"
    fi
    rm -rf "$scratch"
}

# check_modes ROOT: every folder under ROOT is 0755 and every file 0644 or,
# for the programs, 0755, whatever the umask of the one who installed.
check_modes() {
    local root=$1 odd
    odd=$(cd "$root" && find . \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0644 ! -perm 0755 \) \
        -printf '%m %p\n')
    if [ -z "$odd" ]; then
        ok "every folder under $root 0755, every file 0644 or 0755"
    else
        fail_check "modes under $root that depend on the umask:"
        sed 's/^/    /' <<<"$odd"
    fi
}

# check_tree ROOT BINDIR HELPERDIR APPDATADIR DATADIR SOURCE [package]: the
# files under an installed prefix (or an unpacked package) against what the
# program needs.
check_tree() {
    local root=$1 bindir=$2 helperdir=$3 appdata=$4 datadir=$5 source=$6

    local seen
    seen=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    expect_files "under $root" "$seen" "$bindir" "$helperdir" "$appdata" "$datadir" "${7:-}"

    local name
    for name in "${PROGRAMS[@]}"; do
        check_program "$root" "$bindir" "$datadir" "$name"
    done

    local picture bad=0
    for picture in "${PICTURES[@]}"; do
        if ! cmp -s "$root/$appdata/$picture" "$source/pictures/$picture"; then
            fail_check "$appdata/$picture missing or not the same as pictures/$picture"
            bad=1
        fi
    done
    [ $bad -eq 0 ] && ok "all ${#PICTURES[@]} pictures in $appdata, the same as in pictures/"

    check_render "$root/$helperdir/q9layout-render"
    check_tiled_extension "$root/$bindir/q9layout" "$source"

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
    local key
    for key in Categories Keywords; do
        if grep -qE "^$key=[^;]+;(.+;)?\$" "$desktop"; then
            ok "desktop entry has $(grep "^$key=" "$desktop")"
        else
            fail_check "desktop entry has no $key list: '$(grep "^$key=" "$desktop")'"
        fi
    done

    check_documents "$root/$datadir/doc/q9editor" "$datadir/doc/q9editor" "$source" "${7:-}"
    check_examples "$root/$datadir/doc/q9editor/examples" "$datadir/doc/q9editor/examples" \
        "$root/$bindir/q9layout" "$source"
    check_metainfo "$root/$datadir/metainfo/$APPSTREAM_ID.metainfo.xml" "$source"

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

# check_examples FOLDER SHOWN Q9LAYOUT SOURCE: each example stage's text is
# the one in examples/, and its layout what Q9LAYOUT builds of it.
check_examples() {
    local folder=$1 shown=$2 q9layout=$3 source=$4 example bad=0
    for example in "${EXAMPLES[@]}"; do
        if ! cmp -s "$folder/$example.txt" "$source/examples/$example.txt" ||
            ! "$q9layout" build "$folder/$example.txt" -o - | cmp -s - "$folder/$example.bin"; then
            fail_check "$shown/$example.bin is not the layout of examples/$example.txt"
            bad=1
        fi
    done
    [ $bad -eq 0 ] && ok "the ${#EXAMPLES[@]} example stages in $shown, each the layout of its text"
}

# changelog_versions CHANGELOG.md: its versions, newest first, one a line.
changelog_versions() {
    sed -n 's/^## \([0-9][0-9.]*\) ([0-9-]*)$/\1/p' "$1"
}

# check_copyright FILE SHOWN SOURCE: FILE is Debian's machine-readable
# copyright file naming the licence of LICENSE with its very text, and the
# upstream's contact and source.
check_copyright() {
    local copyright=$1 shown=$2 source=$3 licence_text paragraph
    # LICENSE less its title and notice: the text of the paragraph License: Expat.
    licence_text=$(sed '1,/^Copyright/d' "$source/LICENSE" | sed '/./,$!d')
    # The lines after the paragraph's first, each indented, empty ones " .".
    paragraph=$(awk 'found { print } /^License: Expat$/ && ++seen == 2 { found = 1 }' "$copyright" 2>/dev/null)
    if head -1 "$copyright" 2>/dev/null |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -qx 'Files: \*' "$copyright" &&
        grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" &&
        grep -q '^Upstream-Contact: .* <.*@.*>$' "$copyright" && grep -q '^Source: ' "$copyright" &&
        [ -n "$paragraph" ] && ! grep -qv '^ ' <<<"$paragraph" &&
        [ "$(sed 's/^ //; s/^\.$//' <<<"$paragraph")" = "$licence_text" ]; then
        ok "$shown: machine-readable, Files: * under Expat with the text of LICENSE, Upstream-Contact and Source"
    else
        fail_check "$shown is missing, not machine-readable or not the licence of LICENSE:"
        sed 's/^/    /' "$copyright" 2>&1 | head -20
    fi
}

# check_documents DOCDIR SHOWN SOURCE [package]: the copyright file is
# LICENSE, in the package debian/copyright (check_copyright); the changelog
# is CHANGELOG.md, compressed as Debian keeps it in the package, and there
# the Debian changelog parses with the package's version.
check_documents() {
    local doc=$1 shown=$2 source=$3
    if [ "${4:-}" != package ]; then
        if cmp -s "$doc/copyright" "$source/LICENSE"; then
            ok "$shown/copyright is LICENSE"
        else
            fail_check "$shown/copyright is missing or not LICENSE"
        fi
        if cmp -s "$doc/CHANGELOG.md" "$source/CHANGELOG.md"; then
            ok "$shown/CHANGELOG.md is the project's"
        else
            fail_check "$shown/CHANGELOG.md is missing or not the project's"
        fi
        return
    fi
    check_copyright "$doc/copyright" "$shown/copyright" "$source"
    if cmp -s "$doc/copyright" "$source/debian/copyright"; then
        ok "$shown/copyright is debian/copyright"
    else
        fail_check "$shown/copyright is not debian/copyright"
    fi
    local name
    for name in changelog.gz changelog.Debian.gz; do
        if ! file -b "$doc/$name" | grep -q 'gzip compressed data, max compression'; then
            fail_check "$shown/$name is no file compressed with gzip -9: $(file -b "$doc/$name" 2>&1)"
        fi
    done
    if zcat "$doc/changelog.gz" 2>/dev/null | cmp -s - "$source/CHANGELOG.md"; then
        ok "$shown/changelog.gz is CHANGELOG.md"
    else
        fail_check "$shown/changelog.gz is not CHANGELOG.md"
    fi
    local parsed want
    want=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    zcat "$doc/changelog.Debian.gz" >"$WORK/changelog.Debian" 2>/dev/null
    if parsed=$(dpkg-parsechangelog -l "$WORK/changelog.Debian" -S Version 2>&1) &&
        [ "$parsed" = "$want" ]; then
        ok "$shown/changelog.Debian.gz parses, newest version $parsed as in debian/changelog"
    else
        fail_check "$shown/changelog.Debian.gz: expected version $want, dpkg-parsechangelog says: $parsed"
    fi
}

# check_metainfo FILE SOURCE: appstreamcli finds nothing to remark on (no
# error, warning or info), and the releases are those of CHANGELOG.md.
check_metainfo() {
    local file=$1 source=$2 output status=0
    output=$(appstreamcli validate --no-net --strict --no-color "$file" 2>&1) || status=$?
    if [ $status = 0 ] && ! grep -qE '^[EWI]: ' <<<"$output"; then
        ok "appstreamcli validate --no-net --strict: $(tail -1 <<<"$output")"
    else
        fail_check "appstreamcli validate --no-net --strict on the metainfo, status $status:"
        sed 's/^/    /' <<<"$output"
    fi
    local releases want
    releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 (\2)/p' "$file")
    want=$(sed -n 's/^## \([0-9][0-9.]*\) (\([0-9-]*\))$/\1 (\2)/p' "$source/CHANGELOG.md")
    if [ -n "$releases" ] && [ "$releases" = "$want" ]; then
        ok "metainfo releases, as in CHANGELOG.md: $(echo $releases)"
    else
        fail_check "metainfo releases '$(echo $releases)', CHANGELOG.md has '$(echo $want)'"
    fi
}

# check_compose ROOT SOURCE: appstreamcli compose, as a distribution builds the
# catalogue for software centres, finds the one component in the tree under
# ROOT (prefix /usr) with its desktop entry, icon, programs and releases.
check_compose() {
    local root=$1 source=$2 out=$WORK/compose catalogue
    rm -rf "$out"
    if ! run_logged "$WORK/compose.log" "appstreamcli compose failed:" \
        appstreamcli compose --no-net --no-color --origin=q9editor --result-root="$out" \
        --hints-dir="$out/hints" "$root"; then
        return
    fi
    catalogue=$(zcat "$out/usr/share/swcatalog/xml/q9editor.xml.gz" 2>/dev/null)
    echo "  the composed catalogue:"
    sed 's/^/    /' <<<"$catalogue"
    local components ids
    components=$(grep -c '<component ' <<<"$catalogue")
    ids=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' <<<"$catalogue")
    if [ "$components" = 1 ] && [ "$ids" = "$APPSTREAM_ID" ]; then
        ok "one component composed: $ids"
    else
        fail_check "expected one component $APPSTREAM_ID, composed $components: $(echo $ids)"
        return
    fi
    local want
    for want in '<launchable type="desktop-id">q9editor.desktop</launchable>' \
                "<icon type=\"cached\" width=\"64\" height=\"64\">$APPSTREAM_ID.png</icon>" \
                '<binary>q9editor</binary>' '<binary>q9layout</binary>' \
                '<category>Development</category>' '<content_rating type="oars-1.1"/>' \
                "<release type=\"stable\" version=\"$(changelog_versions "$source/CHANGELOG.md" | head -1)\""; do
        if grep -qF "$want" <<<"$catalogue"; then
            ok "the component has $want"
        else
            fail_check "the composed component lacks $want"
        fi
    done
    if [ -f "$out/usr/share/swcatalog/icons/q9editor/64x64/$APPSTREAM_ID.png" ]; then
        ok "the icon cached for software centres: $(file -b "$out/usr/share/swcatalog/icons/q9editor/64x64/$APPSTREAM_ID.png" | cut -d, -f1-2)"
    else
        fail_check "no 64x64 icon cached for the component"
    fi
    # The hints file lists every tag it knows, then what it found, under Unit.
    local hints
    hints=$(sed -n '/^- Unit:/,$p' "$out/hints/q9editor.hints.yaml" 2>/dev/null)
    if [ "$(sed 1d <<<"$hints")" = "  Hints: []" ]; then
        ok "compose gave no hints: $(tr -s ' \n' ' ' <<<"$hints")"
    else
        fail_check "compose gave hints:"
        sed 's/^/    /' <<<"$hints"
    fi
}

# check_program ROOT BINDIR DATADIR NAME: the program NAME is an executable
# on the PATH, itself and no link, and its manual page reads without a
# warning.
check_program() {
    local root=$1 bindir=$2 datadir=$3 name=$4
    local program=$root/$bindir/$name

    if [ -f "$program" ] && [ ! -L "$program" ] && [ -x "$program" ] &&
        file -b "$program" | grep -q 'ELF.*executable'; then
        ok "$bindir/$name is an executable, no link: $(file -b "$program" | cut -d, -f1-2)"
    else
        fail_check "$bindir/$name is no executable of its own: $(ls -ld "$program" 2>&1); $(file -b "$program" 2>&1)"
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

# check_q9layout Q9LAYOUT: the installed q9layout works on a layout file.
check_q9layout() {
    local q9layout=$1 layout=$WORK/q9layout-check.bin output
    head -c 4096 /dev/urandom >"$layout"
    printf '\x00' | dd of="$layout" bs=1 seek=100 conv=notrunc status=none
    if output=$("$q9layout" --version 2>&1) && [[ $output =~ ^q9layout\ [0-9.]+$ ]]; then
        ok "$q9layout --version: $output"
    else
        fail_check "$q9layout --version: '$output'"
    fi
    if "$q9layout" text "$layout" | "$q9layout" build - -o "$layout.built" && cmp -s "$layout" "$layout.built"; then
        ok "q9layout text | q9layout build - gives the layout back"
    else
        fail_check "q9layout text | q9layout build - did not give the layout back"
    fi
    if cmp -s <("$q9layout-text" "$layout" 2>&1) <("$q9layout" text "$layout" 2>&1); then
        ok "$q9layout-text is q9layout text"
    else
        fail_check "$q9layout-text does not print the text of a layout"
    fi
    printf '\x25' | dd of="$layout.built" bs=1 seek=100 conv=notrunc status=none
    local status=0
    output=$("$q9layout" diff "$layout" "$layout.built" 2>&1) || status=$?
    if [ $status = 1 ] &&
        [ "$output" = "tile 100 (column 36, row 1): 0 (0 - Empty Tile) -> 37 (25 - Bumper)" ]; then
        ok "q9layout diff: '$output', status 1"
    else
        fail_check "q9layout diff: status $status, '$output'"
    fi
    # render is handed on to the renderer, beside the real file or installed.
    if (unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
        "$q9layout" render "$layout" -o "$layout.png") 2>"$layout.err" &&
        file -b "$layout.png" | grep -q 'PNG image data, 1536 x 1536'; then
        ok "q9layout render: $(file -b "$layout.png" | cut -d, -f1-2)"
    else
        fail_check "q9layout render: $(cat "$layout.err")"
    fi
}

# check_lintian FILE...: lintian --pedantic -I -E --display-experimental on
# the files (packages, .dsc, .changes) gives no tag but those the overrides
# list with their reasons; the overridden ones are listed. lintian exits
# with 1 when it cannot check at all, with 2 when it found errors.
check_lintian() {
    local status=0 tags
    tags=$(lintian --pedantic -I -E --display-experimental "$@" 2>"$WORK/lintian.err") || status=$?
    echo "${tags:-(no tags)}" | sed 's/^/    /'
    if [ $status != 0 ] && [ $status != 2 ]; then
        fail_check "lintian could not check: status $status: $(cat "$WORK/lintian.err")"
    elif grep -qE '^[EWIPX]: ' <<<"$tags"; then
        fail_check "lintian gives $(grep -cE '^[EWIPX]: ' <<<"$tags") tags that the overrides do not list"
    else
        ok "lintian gives no tag beyond the overrides"
    fi
    echo "  overridden:"
    lintian --pedantic -I -E --display-experimental --show-overrides "$@" 2>/dev/null |
        grep '^O: ' | sed 's/^/    /'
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
        id=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name "$regex" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        app_running || return 1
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

# start_installed PROGRAM LOG: start_app for PROGRAM in the current folder,
# with its output in LOG alone. Not for a subshell: only this shell can wait
# for it.
start_installed() {
    APP=$1 APP_LOG=$2
    : >"$APP_LOG"
    start_app "$PWD"
}

# The file dialog asks for a layout; its caption is Qt's own.
DIALOG_NAME='^Open$'

# run_cancel PROGRAM LOG: the dialog comes up, Escape ends the program with 255.
run_cancel() {
    local dialog
    start_installed "$1" "$2"
    if ! dialog=$(wait_program_window "$DIALOG_NAME" 20); then
        fail_check "no file dialog (a visible window named Open) appeared; program output:"
        sed 's/^/    /' "$2"
        stop_app
        return
    fi
    ok "file dialog window $dialog: '$(xdotool getwindowname "$dialog")'"
    xdotool windowfocus --sync "$dialog"
    xdotool key Escape
    # A program that still runs is a failed check (app_failed).
    if ! wait_app_exit 10; then
        stop_app
    elif [ "$APP_RC" = 255 ]; then
        ok "Escape ended the program with status 255"
    else
        fail_check "Escape ended the program with status $APP_RC, expected 255"
    fi
}

# open_layout PROGRAM LOG FILE: starts the program and picks FILE in its dialog.
# Sets MAIN_WINDOW to the main window, which exists unmapped behind the dialog:
# the windows that come later (the error box) may briefly carry its caption.
open_layout() {
    local dialog
    MAIN_WINDOW=
    start_installed "$1" "$2"
    if ! dialog=$(wait_program_window "$DIALOG_NAME" 20); then
        fail_check "no file dialog appeared; program output:"
        sed 's/^/    /' "$2"
        return 1
    fi
    local windows
    windows=$(xdotool search --all --pid "$APP_PID" --name "^${START_CAPTION}\$" 2>/dev/null)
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
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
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

# run_hover PROGRAM LOG FILE: a new layout opens a window of tiles, and moving
# the pointer over them names the tile under it, one apart across and 64 apart
# down, so the grid of 24 x 24 cells is there; without every picture the
# program builds no tiles.
run_hover() {
    local window caption first
    local regex="^${HOVER_PREFIX}([0-9]+), which is object nº 0\\("
    if ! open_layout "$1" "$2" "$3"; then
        stop_app
        return
    fi
    window=$MAIN_WINDOW
    if ! main_shown "after typing $3 and Return"; then
        stop_app
        return
    fi
    ok "typed $3 and Return: main window $window '$START_CAPTION'"

    xdotool mousemove --window "$window" 310 205
    if ! caption=$(wait_caption "$window" "$regex" 10); then
        fail_check "pointer at (310,205) of the window: caption stayed '$caption'; shown windows:"
        program_windows
        stop_app
        return
    fi
    first=$(tile_in "$caption")
    ok "pointer at (310,205): '$caption'"

    hover_names "$window" 334 205 $((first + 1)) "24 pixels right"
    hover_names "$window" 334 229 $((first + 65)) "24 pixels down"
    stop_app
}

# run_missing_picture PROGRAM LOG FILE: the same run with a picture removed must
# show the error box and leave the caption alone, or the hover check above
# would not tell that the pictures were found.
run_missing_picture() {
    local box window caption
    if ! open_layout "$1" "$2" "$3"; then
        stop_app
        return
    fi
    if box=$(wait_program_window "^${APP_TITLE}\$" 20); then
        ok "error box $box '$APP_TITLE' came up"
    else
        fail_check "no error box '$APP_TITLE' came up"
        stop_app
        return
    fi
    xdotool windowfocus --sync "$box"
    xdotool key Return
    window=$MAIN_WINDOW
    if ! main_shown "after the error box"; then
        stop_app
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
    stop_app
}

# solid_bmp R G B: a 24 x 24 bitmap of one colour, 24 bits a pixel.
solid_bmp() {
    python3 - "$@" <<'PY'
import struct, sys
r, g, b = map(int, sys.argv[1:4])
rows = bytes((b, g, r)) * 24 * 24
sys.stdout.buffer.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
                        + struct.pack("<IiiHHIIiiII", 40, 24, 24, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
                        + rows)
PY
}

# stage_text: a small stage in the window's first 36 x 20 tiles, as text for
# q9layout build: walls round it, rings, the emeralds among bumpers, glass,
# goal and the other blocks.
stage_text() {
    python3 - <<'PY'
g = [[0] * 64 for _ in range(64)]
def put(c, r, code): g[r][c] = code
for c in range(36):
    put(c, 0, 0x01); put(c, 19, 0x01)
for r in range(20):
    put(0, r, 0x01); put(35, r, 0x01)
for c in range(5, 31):
    put(c, 4, 0x0a); put(c, 15, 0x0a)
for r in range(4, 16):
    put(5, r, 0x0a); put(30, r, 0x0a)
for c in range(7, 29, 2):
    put(c, 2, 0x3a); put(c, 17, 0x3a)
for r in range(6, 14, 2):
    put(3, r, 0x3a); put(32, r, 0x3a)
for i, code in enumerate(range(0x3b, 0x41)):
    put(12 + 2 * i, 9, code)
for c in (10, 24):
    for r in (7, 11):
        put(c, r, 0x25)
for c in range(12, 24, 2):
    put(c, 7, 0x2c); put(c, 11, 0x41)
for i, code in enumerate((0x2d, 0x2e, 0x2f, 0x30)):
    put(8 + i, 13, code); put(27 - i, 13, code)
put(8, 6, 0x29); put(27, 6, 0x2a); put(17, 13, 0x27); put(18, 13, 0x27)
put(8, 9, 0x2b); put(27, 9, 0x28)
for row in g:
    print(" ".join("%02x" % v for v in row))
PY
}

# colour_pixels IMAGE '#RRGGBB': how many pixels of IMAGE have that colour.
colour_pixels() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# hover_caption WINDOW X Y: the pointer moved to X,Y of the window; prints the
# caption once it names a tile, which also tells that the tiles are drawn.
hover_caption() {
    xdotool mousemove --window "$1" "$2" "$3"
    wait_caption "$1" "^${HOVER_PREFIX}" 10
}

# open_stage PROGRAM LOG FILE: the stage, built into FILE with the q9layout
# beside PROGRAM, opened through the dialog, the pointer over its emerald in
# column 16, row 9; STAGE_CAPTION is the caption then. Fails, with the
# program stopped, where a step does.
open_stage() {
    local bindir
    bindir=$(dirname "$1")
    stage_text | "$bindir/q9layout" build - -o "$3" || { fail_check "could not build the stage"; return 1; }
    if ! open_layout "$1" "$2" "$3" || ! main_shown "after opening the stage"; then
        stop_app
        return 1
    fi
    # The menu bar is less than a tile high.
    if ! STAGE_CAPTION=$(hover_caption "$MAIN_WINDOW" $((16 * 24 + 12)) $((9 * 24 + 30))); then
        fail_check "the caption names no tile over the stage: '$STAGE_CAPTION'"
        stop_app
        return 1
    fi
    ok "pointer over the stage: '$STAGE_CAPTION'"
}

# run_screenshot PROGRAM LOG FILE: the program on a stage, the pointer over an
# emerald, its window taken as the README shows it. With Q9_SCREENSHOT set
# to a path, the picture is also kept there (docs/q9editor.png is one).
run_screenshot() {
    local shot=$WORK/q9editor.png size
    open_stage "$@" || return
    if import -window "$MAIN_WINDOW" "$shot" 2>"$WORK/import.err" &&
        size=$(identify -format '%wx%h' "$shot") && [ "$size" = 870x500 ]; then
        ok "window taken: $shot, $size"
        if [ -n "${Q9_SCREENSHOT:-}" ]; then
            cp "$shot" "$Q9_SCREENSHOT" && ok "kept as $Q9_SCREENSHOT"
        fi
    else
        fail_check "could not take the window as 870x500: ${size:-} $(cat "$WORK/import.err")"
    fi
    stop_app
}

# run_open_save PROGRAM LOG FILE: the stage opened (open_stage); a click on
# the emerald places the picker's first object (code 0) there, Ctrl+S saves,
# the box is confirmed, and FILE then holds the stage with that one byte 0,
# every other byte as it was.
run_open_save() {
    local caption box tile
    open_stage "$@" || return
    cp "$3" "$WORK/stage.orig"
    tile=$(tile_in "$STAGE_CAPTION")
    xdotool click 1
    # The caption changes only when the pointer moves: over the tile to the
    # right, named there, and back.
    xdotool mousemove --window "$MAIN_WINDOW" $((17 * 24 + 12)) $((9 * 24 + 30))
    wait_caption "$MAIN_WINDOW" "^${HOVER_PREFIX}$((tile + 1)), " 10 >/dev/null
    xdotool mousemove --window "$MAIN_WINDOW" $((16 * 24 + 12)) $((9 * 24 + 30))
    if caption=$(wait_caption "$MAIN_WINDOW" "^${HOVER_PREFIX}$tile, which is object n${ORDINAL} 0\\(" 10); then
        ok "a click placed code 0: '$caption'"
    else
        fail_check "after the click the caption says '$caption'"
    fi
    xdotool windowfocus --sync "$MAIN_WINDOW"
    xdotool key ctrl+s
    if box=$(wait_program_window "^${APP_TITLE}\$" 20); then
        ok "Ctrl+S: box $box '$APP_TITLE'"
        xdotool windowfocus --sync "$box"
        xdotool key Return
    else
        fail_check "Ctrl+S brought up no box"
    fi
    stop_app
    printf '\x00' | dd of="$WORK/stage.orig" bs=1 seek="$tile" conv=notrunc status=none
    if cmp "$WORK/stage.orig" "$3" >"$WORK/cmp.out" 2>&1; then
        ok "$3: all 4096 bytes as opened, but tile $tile now 0"
    else
        fail_check "$3 is not the stage with tile $tile at 0: $(cat "$WORK/cmp.out"), $(stat -c %s "$3" 2>&1) bytes"
    fi
}

# run_own_pictures OWN-BINDIR RINGS OTHER-BINDIR: under OWN-BINDIR's install,
# whose ring.bmp is magenta, a layout of rings (RINGS) is drawn in magenta by
# q9layout render and by the editor; the editor of the install at
# OTHER-BINDIR draws no magenta at all, so that the count tells the pictures
# apart.
run_own_pictures() {
    local own=$1 rings=$2 other=$3 colours
    if (unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
        "$own/q9layout" render "$rings" -o "$WORK/rings.png") 2>"$WORK/rings.err" &&
        colours=$(convert "$WORK/rings.png" -alpha off -unique-colors -depth 8 txt:- |
                  grep -o '#[0-9A-F]\{6\}' | tr '\n' ' ') &&
        [ "$colours" = "#FF00FF " ]; then
        ok "q9layout render in $own: every pixel of the rings is the own picture's #FF00FF"
    else
        fail_check "q9layout render of the rings: colours '${colours:-}' $(cat "$WORK/rings.err")"
    fi

    local bin pixels caption
    for bin in "$own" "$other"; do
        if ! open_layout "$bin/q9editor" "$WORK/own.log" "$rings" || ! main_shown "on the rings"; then
            stop_app
            continue
        fi
        if ! caption=$(hover_caption "$MAIN_WINDOW" 400 250); then
            fail_check "$bin/q9editor: the caption names no tile: '$caption'"
            stop_app
            continue
        fi
        import -window "$MAIN_WINDOW" "$WORK/own.png"
        pixels=$(colour_pixels "$WORK/own.png" '#FF00FF')
        stop_app
        if [ "$bin" = "$own" ]; then
            # The window shows far more than 100 whole tiles.
            if [ "$pixels" -ge $((100 * 24 * 24)) ]; then
                ok "$bin/q9editor shows the own ring: $pixels magenta pixels, $((pixels / 576)) tiles"
            else
                fail_check "$bin/q9editor shows $pixels magenta pixels, not the own ring on every tile"
            fi
        elif [ "$pixels" = 0 ]; then
            ok "$bin/q9editor, with the project's pictures, shows no magenta pixel"
        else
            fail_check "$bin/q9editor, with the project's pictures, shows $pixels magenta pixels"
        fi
    done
}
