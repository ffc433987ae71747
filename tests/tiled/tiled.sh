#!/bin/bash
# SPDX-License-Identifier: MIT
# Layouts in the real Tiled (Debian's 1.8), headless: q9layout tiled-extension
# puts the extension where Tiled looks, then tiled --export-map reads and
# writes layouts through it. Every code survives .bin -> .tmx -> .bin, a map
# edited by one tile saves exactly that byte, Tiled draws each code as the
# editor does, and maps that are no layout are refused with nothing written.
# usage: tiled.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$@"
here=$(cd "$(dirname "$0")" && pwd)
tmx() { python3 "$here/tmx.py" "$@"; }
cd "$WORK" || exit 1
q=$Q9LAYOUT
built=$(dirname "$q")/tiled

# Tiled keeps its settings and finds its extensions under HOME; each run gets
# this folder's, and no display.
mkdir -p home runtime
chmod 700 runtime
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME DISPLAY WAYLAND_DISPLAY
extension=$HOME/.config/tiled/extensions/q9layout
# tiled ARGUMENTS: Tiled's stderr without Qt's notes on its runtime folder.
tiled_run() {
    run tiled "$@"
    grep -v '^QStandardPaths:' "$ERR" >"$ERR.kept"
    mv "$ERR.kept" "$ERR"
}
# snapshot FOLDER: every file under it with its checksum, for "nothing else
# was touched".
snapshot() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k2); }

step "q9layout tiled-extension: where Tiled looks, and nothing else touched"
mkdir -p "$HOME/.config/tiled/extensions/other"
echo "another extension" >"$HOME/.config/tiled/extensions/other/other.js"
echo "a file of the user's" >"$HOME/notes.txt"
before=$(snapshot "$HOME")
run "$q" tiled-extension
if expect "tiled-extension" 0 0 && [ "$(cat "$OUT")" = "$extension" ]; then
    ok "  says where: $(cat "$OUT")"
else
    fail_check "  printed '$(cat "$OUT")', expected '$extension'"
fi
for file in q9layout.js q9layout-codes.tsx q9layout-codes.png; do
    if cmp -s "$built/$file" "$extension/$file"; then
        ok "  $file is the build's, mode $(stat -c %a "$extension/$file")"
    else
        fail_check "  $file is not the build's"
    fi
done
after=$(snapshot "$HOME" | grep -v '/extensions/q9layout/')
if [ "$before" = "$after" ]; then
    ok "  every other file in HOME as it was"
else
    fail_check "  other files changed:"; diff <(echo "$before") <(echo "$after") | sed 's/^/    /'
fi
# Again, over the first: the same three files and no leftovers.
run "$q" tiled-extension
expect "tiled-extension again" 0 0
if [ "$(ls -A "$extension" | tr '\n' ' ')" = "q9layout-codes.png q9layout-codes.tsx q9layout-program q9layout.js " ] &&
    [ "$(cat "$extension/q9layout-program")" = "$q" ]; then
    ok "  the folder holds the three files and the path of the q9layout that wrote them, alone"
else
    fail_check "  the folder holds: $(ls -a "$extension" | tr '\n' ' ')"
fi

# Into a closed pipe and a full disk: the files are in place either way,
# and only a write that failed is trouble.
rm -rf "$extension"
# A pipe whose reader is gone before the first byte.
run python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w))' "$q" tiled-extension
if expect "tiled-extension into a closed pipe" 0 0 && cmp -s "$built/q9layout.js" "$extension/q9layout.js"; then
    ok "  installed, quietly"
else
    fail_check "  not installed"
fi
run bash -c "'$q' tiled-extension >/dev/full"
if expect "tiled-extension >/dev/full" 2 1 && grep -q 'standard output: No space left on device' "$ERR"; then
    ok "  $(cat "$ERR")"
fi

# Where it goes: name|environment|operand|folder expected (relative to WORK).
while IFS='|' read -r name environment operand expected; do
    rm -rf "$WORK/where"
    mkdir -p "$WORK/where/home"
    # shellcheck disable=SC2086 # the environment is words
    run env HOME="$WORK/where/home" $environment "$q" tiled-extension $operand
    if expect "$name" 0 0 && [ "$(cat "$OUT")" = "$WORK/$expected" ] &&
        cmp -s "$built/q9layout.js" "$WORK/$expected/q9layout.js"; then
        ok "  in $expected"
    else
        fail_check "  printed '$(cat "$OUT")', expected $WORK/$expected"
        find "$WORK/where" | sed 's/^/    /'
    fi
done <<CASES
XDG_CONFIG_HOME|XDG_CONFIG_HOME=$WORK/where/config||where/config/tiled/extensions/q9layout
relative XDG_CONFIG_HOME, which Qt ignores|XDG_CONFIG_HOME=where/config||where/home/.config/tiled/extensions/q9layout
a folder given|XDG_CONFIG_HOME=$WORK/where/config|$WORK/where/project/extensions/|where/project/extensions/q9layout
CASES

# Refused: name|arguments|what stderr says. Nothing may appear anywhere.
echo "a file, not a folder" >plainfile
while IFS='|' read -r name arguments says; do
    before=$(snapshot "$WORK")
    # shellcheck disable=SC2086
    run env -u XDG_CONFIG_HOME $arguments
    if expect "$name" 2 1 stdout-empty; then
        if grep -qF -- "$says" "$ERR"; then ok "  $(cat "$ERR")"; else fail_check "  said: $(cat "$ERR")"; fi
    fi
    after=$(snapshot "$WORK" | grep -v ' ./std\(out\|err\)$')
    [ "$(grep -v ' ./std\(out\|err\)$' <<<"$before")" = "$after" ] && ok "  nothing written" ||
        fail_check "  files changed"
done <<CASES
two folders|$q tiled-extension a b|one FOLDER at most, got 2
unknown option|$q tiled-extension --force|unknown option '--force'
an option of another command|$q tiled-extension --output=x|unknown option '--output'
a file in the way|$q tiled-extension $WORK/plainfile|plainfile/q9layout: Not a directory
no home|-u HOME $q tiled-extension|neither XDG_CONFIG_HOME nor HOME is set
CASES
# A name in a message has its control characters escaped, as everywhere.
odd=$'plain\001file'
echo "a file, not a folder" >"$odd"
run env -u XDG_CONFIG_HOME "$q" tiled-extension "$WORK/$odd"
if expect "a file with a control character in its name in the way" 2 1 stdout-empty &&
    grep -qF 'plain\x01file/q9layout: Not a directory' "$ERR"; then
    ok "  $(cat "$ERR")"
else
    fail_check "  said: $(cat -v "$ERR")"
fi
rm -f "$odd"
# A q9layout without the extension beside it or installed: nothing goes
# half-way, and the message names the installed place it looked in last.
mkdir -p alone
cp "$q" alone/q9layout
run env -u XDG_CONFIG_HOME HOME="$WORK/alone/home" alone/q9layout tiled-extension
if expect "a q9layout with no tiled/ beside it" 2 1 stdout-empty &&
    grep -qF "$WORK/share/q9editor/tiled/q9layout.js: No such file or directory" "$ERR" &&
    [ ! -e alone/home ]; then
    ok "  $(cat "$ERR"); nothing made"
else
    fail_check "  said '$(cat "$ERR")', made: $(find alone | tr '\n' ' ')"
fi
run "$q" tiled-extension ""
expect "an empty folder name" 2 1 stdout-empty && grep -q "folder name is empty" "$ERR" && ok "  $(cat "$ERR")"

for args in "tiled-extension --help" "tiled-extension -h x"; do
    before=$(snapshot "$WORK" | grep -v ' ./std\(out\|err\)$')
    # shellcheck disable=SC2086
    run "$q" $args
    expect "q9layout $args" 0 0 &&
        if head -1 "$OUT" | grep -qx 'usage: q9layout tiled-extension \[FOLDER\]' &&
            [ "$(snapshot "$WORK" | grep -v ' ./std\(out\|err\)$')" = "$before" ]; then
            ok "  prints its usage and installs nothing"
        else
            fail_check "  printed: $(head -1 "$OUT")"
        fi
done
run "$q" --help
grep -q '^  tiled-extension \[FOLDER\]' "$OUT" && ok "q9layout --help names tiled-extension" ||
    fail_check "q9layout --help does not name tiled-extension"

step "Tiled loads the extension"
tiled_run --export-formats
if expect "tiled --export-formats" 0 && grep -qx ' q9layout' "$OUT"; then
    ok "  Tiled lists the format q9layout"
else
    fail_check "  no q9layout format:"; show_run
fi

step "every code: .bin -> .tmx -> .bin, byte for byte"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(i % 256 for i in range(4096)))' >every.bin
# Random codes too, so that no code sits only where it did in every.bin.
head -c 4096 /dev/urandom >random.bin
for layout in every random; do
    tiled_run --export-map "$layout.bin" "$layout.tmx"
    expect "$layout.bin -> $layout.tmx" 0 0 || continue
    tiled_run --export-map q9layout "$layout.tmx" "$layout.back.bin"
    expect "$layout.tmx -> $layout.back.bin" 0 0 || continue
    if cmp "$layout.bin" "$layout.back.bin"; then
        ok "  $layout.back.bin is $layout.bin, all 4096 bytes"
    else
        fail_check "  $layout.back.bin differs"
    fi
done
# Saved over an existing layout through q9layout build, as every save: a new file
# renamed over the old one, never the old one rewritten in place.
cp random.bin over.bin
inode=$(stat -c %i over.bin)
tiled_run --export-map every.tmx over.bin
if expect "every.tmx over an existing layout" 0 0 && cmp -s over.bin every.bin &&
    [ "$(stat -c %i over.bin)" != "$inode" ] && [ "$(ls over.bin*)" = over.bin ]; then
    ok "  a new file in its place, holding every.bin, nothing else left"
else
    fail_check "  over.bin: inode $(stat -c %i over.bin) (was $inode), $(ls over.bin*)"
fi
tiled_run --export-map missing.bin missing.tmx
if [ "$STATUS" != 0 ] && grep -q "Unable to open file 'missing.bin'" "$ERR" && [ ! -e missing.tmx ]; then
    ok "a missing layout: status $STATUS, $(grep -o "Unable to open file 'missing.bin'[^\n]*" "$ERR")"
else
    fail_check "a missing layout: not refused"; show_run
fi
# The map Tiled made: one 64 x 64 layer, code 0 tile 0 of the tileset, so
# that no cell is empty and a stamp of it carries its empty tiles.
if grep -q 'width="64" height="64" tilewidth="24" tileheight="24" infinite="0"' every.tmx &&
    [ "$(grep -c '<layer ' every.tmx)" = 1 ]; then
    ok "every.tmx: a fixed map of 64 x 64 tiles of 24 x 24, one layer"
else
    fail_check "every.tmx: $(grep '<map' every.tmx)"
fi
for layout in every random; do
    empties=$(tmx empty "$layout.tmx")
    [ "$empties" = 0 ] && ok "$layout.tmx: every cell a tile, code 0 tile 0 ($(tr -cd '\0' <"$layout.bin" | wc -c) of them)" ||
        fail_check "$layout.tmx: $empties empty cells"
done
# A layout of zeros, and one short file: there and back, no cell empty.
head -c 4096 /dev/zero >zeros.bin
head -c 100 random.bin >cut.bin
for layout in zeros cut; do
    tiled_run --export-map "$layout.bin" "$layout.tmx"
    tiled_run --export-map q9layout "$layout.tmx" "$layout.back.bin"
    if [ "$(tmx empty "$layout.tmx")" = 0 ] &&
        cmp -s "$layout.back.bin" <(head -c 4096 "$layout.bin"; head -c $((4096 - $(stat -c %s "$layout.bin"))) /dev/zero); then
        ok "$layout.bin -> .tmx -> .bin: the layout as the editor reads it, no cell empty"
    else
        fail_check "$layout.bin: $(tmx empty "$layout.tmx") empty cells, or the way back differs"
    fi
done

step "Tiled draws each code as the editor does"
run tmxrasterizer every.tmx tiled.png
expect "tmxrasterizer every.tmx" 0
run "$q" render every.bin -o editor.png
expect "q9layout render every.bin" 0 0
# Straight RGBA, every transparent pixel alike: compare's AE overlooks alpha.
rgba() { convert "$1" -alpha set -background none -alpha background RGBA:-; }
differing=$(cmp -l <(rgba tiled.png) <(rgba editor.png) | wc -l)
if [ "$differing" = 0 ] && [ "$(identify -format %wx%h tiled.png)" = 1536x1536 ] &&
    [ "$(rgba editor.png | wc -c)" = $((1536 * 1536 * 4)) ]; then
    ok "Tiled's 1536 x 1536 picture of every code is the editor's, pixel for pixel, alpha too"
else
    fail_check "Tiled's picture differs from the editor's in $differing bytes of RGBA"
fi

# Code 0's tile is an empty cell: transparent all over.
alpha=$(convert "$extension/q9layout-codes.png" -crop 24x24+0+0 -alpha extract -format '%[max]' info:)
[ "$alpha" = 0 ] && ok "code 0's tile is transparent" || fail_check "code 0's tile has alpha up to $alpha"

step "the tiles carry the picker's labels"
tiled_run --export-tileset json "$extension/q9layout-codes.tsx" codes.json
expect "tiled --export-tileset" 0 0
tmx types codes.json >types.txt
if [ "$(wc -l <types.txt)" = 256 ] && awk -F'\t' '
    { want = sprintf("%X", $1) }
    $2 != want && index($2, want " - ") != 1 { bad = 1; print "    tile " $1 ": " $2 }
    END { exit bad }' types.txt; then
    ok "256 tiles, each named beginning with its own code"
else
    fail_check "the tiles are not named by their codes"
fi
# id|type: where the picker and the lookup list part, the first and last.
while IFS='|' read -r id want; do
    got=$(awk -F'\t' -v id="$id" '$1 == id { print $2 }' types.txt)
    [ "$got" = "$want" ] && ok "  tile $id: $got" || fail_check "  tile $id: '$got', expected '$want'"
done <<'CASES'
0|0 - Empty Tile
37|25 - Bumper
48|30 - Glass (1 hit)
74|4A - Ghost -> Solid
77|4D - Unknown
78|4E
255|FF
CASES

step "a map edited by one tile saves that byte alone"
# name|tile|code (-1: erased)
while IFS='|' read -r name tile code; do
    cp every.bin edited.bin
    tmx edit every.tmx edited.tmx "$tile" "$code"
    tiled_run --export-map edited.tmx edited.bin
    expect "$name" 0 0 || continue
    want=$(( code < 0 ? 0 : code ))
    # cmp -l: offsets from 1, bytes in octal.
    changes=$(cmp -l every.bin edited.bin | while read -r at _ new; do printf '%d:%d ' $((at - 1)) $((8#$new)); done)
    if [ "$changes" = "$tile:$want " ]; then
        ok "  only byte $tile changed, to $want"
    else
        fail_check "  changed bytes (offset:value): '$changes', expected '$tile:$want '"
    fi
done <<'CASES'
a ring on tile 100|100|58
the first tile to 0xFF|0|255
the last tile erased|4095|-1
tile 1 (code 1) to code 0 from the tileset|1|0
CASES

step "maps that are no layout are refused, nothing written"
# Another tileset of the same size, so that only its name tells it apart.
sed 's/name="q9layout codes"/name="other"/; s|source="q9layout-codes.png"|source="'"$extension"'/q9layout-codes.png"|' \
    "$extension/q9layout-codes.tsx" >other.tsx
echo "an earlier layout" >existing.bin
# case|what the message says
while IFS='|' read -r case says; do
    tmx make case.tmx "$case" "$extension/q9layout-codes.tsx" "$WORK/other.tsx"
    for target in existing.bin missing.bin; do
        before=$(ls -a)
        tiled_run --export-map case.tmx "$target"
        if [ "$STATUS" != 0 ] && grep -qF "q9layout: $target: $says; nothing was written" "$ERR"; then
            ok "$case -> $target: status $STATUS, $(grep -F 'q9layout:' "$ERR" | sed 's/.*: //')"
        else
            fail_check "$case -> $target: not refused as '$says'"; show_run
        fi
        if [ "$(ls -a)" = "$before" ] && [ "$(cat existing.bin)" = "an earlier layout" ]; then
            ok "  no file appeared, existing.bin as it was"
        else
            fail_check "  files changed: $(ls -a | tr '\n' ' ')"
        fi
    done
done <<'CASES'
narrow|a layout is 64 × 64 tiles, this map is 63 × 64
tall|a layout is 64 × 64 tiles, this map is 64 × 65
small|a layout is 64 × 64 tiles, this map is 16 × 16
infinite|an infinite map is no layout; a layout is a fixed map of 64 × 64 tiles
two layers|a layout is one tile layer, this map has 2
second layer in a group|a layout is one tile layer, this map has 2
no tile layer|a layout is one tile layer, this map has 0
other tileset|the tile at column 63, row 63 is from the tileset "other", not from "q9layout codes"
flipped|the tile at column 0, row 1 is flipped or turned, which a layout cannot hold
CASES
# What must not be refused: a tileset that no tile uses, objects beside.
for case in "other tileset unused" "objects beside the layer"; do
    tmx make case.tmx "$case" "$extension/q9layout-codes.tsx" "$WORK/other.tsx"
    rm -f case.bin
    tiled_run --export-map case.tmx case.bin
    layout_with one.bin 0 1
    expect "$case" 0 0 &&
        if cmp -s case.bin one.bin; then
            ok "  saved: code 1 on tile 0, the rest 0"
        else
            fail_check "  case.bin is not the layout"
        fi
done

step "layout files of other lengths are read as the editor reads them"
# name|length
while IFS='|' read -r name length; do
    { head -c "$length" every.bin; head -c $((length > 4096 ? length - 4096 : 0)) /dev/urandom; } >"$name.bin"
    tiled_run --export-map "$name.bin" "$name.tmx"
    expect "$name ($length bytes)" 0 1 || continue
    ok "  $(cat "$ERR")"
    tiled_run --export-map "$name.tmx" "$name-back.bin"
    expect "  $name.tmx -> $name-back.bin" 0 0
    if cmp -s "$name-back.bin" <(head -c 4096 "$name.bin"; head -c $((length < 4096 ? 4096 - length : 0)) /dev/zero); then
        ok "  read back as its first 4096 bytes, missing ones 0"
    else
        fail_check "  $name-back.bin is not the file as the editor reads it"
    fi
done <<'CASES'
empty|0
short|1000
long|4196
CASES

finish
