#!/bin/bash
# SPDX-License-Identifier: MIT
# Every source file that git tracks carries the project's licence line near
# its top, and LICENSE at the root holds the licence it names. Files come in
# from several branches at once, so the check names each file it finds
# wanting, and any file of a kind it does not know, for the one who merges.
# usage: spdx.sh SOURCE-DIR
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

LINE='SPDX-License-Identifier: MIT'
# The line in the comment form of the file's language, alone on its line,
# within the first two lines (after a #! line or an XML declaration).
LINE_RE='^(//|#|/\*|<!--|\.\\") SPDX-License-Identifier: MIT( \*/| -->)?$'

# kind PATH: "source" for a file that must carry the line, "exempt" for one
# that cannot or need not (pictures, documents, JSON, which has no comments,
# the licence itself: the package's copyright file covers them all),
# "unknown" otherwise.
kind() {
    local path=$1 name=${1##*/}
    # Debian's files of a fixed form without comments; the copyright file is
    # the licence statement itself.
    case "$path" in
        */debian/changelog | */debian/copyright | */debian/source/format) echo exempt; return ;;
        */debian/control | */debian/tests/control | */debian/upstream/metadata | */debian/source/lintian-overrides) echo source; return ;;
    esac
    case "$name" in
        LICENSE | *.md | *.bmp | *.png | *.svg | *.json) echo exempt; return ;;
        CMakeLists.txt | .clang-format | .editorconfig | .gitignore | .gitattributes) echo source; return ;;
        *.cpp | *.h | *.c | *.in | *.cmake | *.sh | *.py | *.ui | *.qrc | *.xml | *.desktop | \
            *.1 | *.supp | *.lintian-overrides | *.js | *.txt | *.bash) echo source; return ;;
        # A zsh completion function, named by what it completes.
        _*) echo source; return ;;
    esac
    # A script without an extension, such as .ci/run.
    if [ "$(head -c 2 "$path" 2>/dev/null)" = '#!' ]; then echo source; else echo unknown; fi
}

# check_tree DIR: prints, one a line, "missing PATH", "other PATH: LINE" and
# "unknown PATH" for the files of the git work tree DIR that want attention.
check_tree() {
    local dir=$1 path head
    while IFS= read -r -d '' path; do
        # Links and files deleted but not yet committed have no text to read.
        [ -f "$dir/$path" ] && [ ! -L "$dir/$path" ] || continue
        case "$(kind "$dir/$path")" in
            exempt) continue ;;
            unknown) echo "unknown $path"; continue ;;
        esac
        head=$(head -n 2 "$dir/$path")
        if grep -qE "$LINE_RE" <<<"$head"; then
            continue
        elif at=$(grep -nE -m1 "$LINE_RE" "$dir/$path"); then
            echo "missing $path (on line ${at%%:*}, below the first two)"
        elif other=$(grep -m1 'SPDX-License-Identifier:' "$dir/$path"); then
            echo "other $path: $other"
        else
            echo "missing $path"
        fi
    done < <(git -C "$dir" ls-files -z)
}

source_dir=$1
# Listing the files of a tree that another user owns is safe; git refuses it
# unless told so.
git() { command git -c safe.directory="$(realpath "$source_dir")" "$@"; }
if ! why=$(git -C "$source_dir" rev-parse --is-inside-work-tree 2>&1 >/dev/null); then
    echo "skipped: the licence check needs git's list of the files of $source_dir: $why"
    exit 77
fi

step "the check itself, on a scratch repository of one file per case"
scratch=$(mktemp -d /tmp/q9spdx.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
git -C "$scratch" init -q
# case|path|content ('\n' between lines)|what the check must print, or ok
cases=(
    'C++ with the line|a.cpp|// SPDX-License-Identifier: MIT\nint a;|ok'
    'C++ without it|b.cpp|int b;|missing b.cpp'
    'the line on the third line|c.h|#pragma once\n\n// SPDX-License-Identifier: MIT|missing c.h (on line 3, below the first two)'
    'the line after #!|d.sh|#!/bin/bash\n# SPDX-License-Identifier: MIT\ntrue|ok'
    'the line after an XML declaration|e.ui|<?xml version="1.0"?>\n<!-- SPDX-License-Identifier: MIT -->\n<ui/>|ok'
    'another licence|f.py|# SPDX-License-Identifier: GPL-3.0-or-later|other f.py: # SPDX-License-Identifier: GPL-3.0-or-later'
    'MIT as part of a longer expression|g.cmake|# SPDX-License-Identifier: MIT OR Apache-2.0|other g.cmake: # SPDX-License-Identifier: MIT OR Apache-2.0'
    'CMakeLists.txt in a folder, without it|sub/CMakeLists.txt|project(x)|missing sub/CMakeLists.txt'
    'a script without extension, without it|run|#!/bin/sh\ntrue|missing run'
    'a document|notes.md|# Notes|ok'
    'a picture|p.png|PNG|ok'
    'JSON, which has no comments|screen.json|{}|ok'
    'a file of a kind the check does not know|data.csv|a,b|unknown data.csv'
    'Debian'"'"'s changelog, which has no comments|debian/changelog|q9 (1.0-1) UNRELEASED; urgency=medium|ok'
    'Debian'"'"'s control file without it|debian/control|Source: q9|missing debian/control'
)
for row in "${cases[@]}"; do
    IFS='|' read -r _ path content _ <<<"$row"
    mkdir -p "$scratch/$(dirname "$path")"
    printf '%b\n' "$content" >"$scratch/$path"
done
git -C "$scratch" add -A
seen=$(check_tree "$scratch" | LC_ALL=C sort)
for row in "${cases[@]}"; do
    IFS='|' read -r name path _ want <<<"$row"
    line=$(grep -E "^[a-z]+ $path(:| |$)" <<<"$seen")
    if [ "$want" = ok ] && [ -z "$line" ]; then
        ok "$name: passes"
    elif [ "$want" != ok ] && [ "$line" = "$want" ]; then
        ok "$name: '$line'"
    else
        fail_check "$name: expected '${want/#ok/nothing}', the check said '${line:-nothing}'"
    fi
done

step "LICENSE in $source_dir"
if [ "$(head -1 "$source_dir/LICENSE" 2>/dev/null)" = "MIT License" ] &&
    grep -q '^Permission is hereby granted, free of charge, to any person obtaining a copy$' "$source_dir/LICENSE"; then
    ok "LICENSE holds the MIT licence: $(grep -m1 '^Copyright' "$source_dir/LICENSE")"
else
    fail_check "LICENSE is missing or holds no MIT licence"
fi

step "every file tracked by git in $source_dir"
findings=$(check_tree "$source_dir")
missing=$(sed -n 's/^missing //p' <<<"$findings")
other=$(sed -n 's/^other //p' <<<"$findings")
unknown=$(sed -n 's/^unknown //p' <<<"$findings")
checked=$(git -C "$source_dir" ls-files | while read -r path; do
    [ -f "$source_dir/$path" ] && [ "$(kind "$source_dir/$path")" = source ] && echo "$path"
done | wc -l)
if [ -z "$findings" ]; then
    ok "all $checked source files start with '$LINE'"
fi
if [ -n "$missing" ]; then
    fail_check "these source files lack '$LINE' in their first two lines:"
    sed 's/^/    /' <<<"$missing"
fi
if [ -n "$other" ]; then
    fail_check "these source files name another licence:"
    sed 's/^/    /' <<<"$other"
fi
if [ -n "$unknown" ]; then
    fail_check "these files are of a kind the check does not know; add the kind to the source or the exempt kinds in tests/licence/spdx.sh:"
    sed 's/^/    /' <<<"$unknown"
fi
finish
