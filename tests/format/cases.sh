#!/bin/bash
# SPDX-License-Identifier: MIT
# The formatting check itself, run as the tree's test runs it, on scratch
# repositories of one case each: it must fail on a misformatted file and name
# it, judge by the tree's .clang-format rather than clang-format's defaults,
# look only at the C++ and C files git tracks, and skip only when it cannot
# check at all.
# usage: cases.sh SOURCE-DIR
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

source_dir=${1:?usage: cases.sh SOURCE-DIR}
check=$(dirname "$0")/clang-format.sh
style=$source_dir/.clang-format
if [ ! -f "$style" ]; then
    echo "skipped: the cases need the tree's .clang-format, and $source_dir has none"
    exit 77
fi
# The program the check runs on the tree, so that the cases judge by it too.
if ! program=$(bash "$check" --program); then
    echo "$program"
    exit 77
fi
if ! command -v git >/dev/null; then
    echo "skipped: the formatting check's cases need git, and it is not installed"
    exit 77
fi

scratch=$(mktemp -d /tmp/q9format.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A line of 88 columns: within the tree's limit of 100, over clang-format's
# default of 80.
long='int function(int first, int second, int third, int fourth, int fifth, int sixth, int x);'
# case|setup|path|content ('\n' between lines)|status|what the output must show ('-' for no file named)
# setup: tracked, untracked (the file is not added), no-style (the repository
# has no .clang-format), no-git (a plain folder), no-program (CLANG_FORMAT
# names a program that does not exist).
cases=(
    'formatted C++|tracked|a.cpp|int f()\n{\n    return 0;\n}|0|-'
    'misformatted C++|tracked|bad.cpp|int  main( ){return 0;}|1|bad.cpp'
    'indented by 2, clang-format'"'"'s default, not by 4|tracked|two.cpp|int f()\n{\n  return 0;\n}|1|two.cpp'
    'a line of 88 columns, within the limit of 100|tracked|long.h|'"$long"'|0|-'
    'includes out of order|tracked|order.cpp|#include <b.h>\n#include <a.h>|1|order.cpp'
    'a misformatted header in a folder|tracked|sub/dir/bad.h|struct  S{int a;};|1|sub/dir/bad.h'
    'misformatted C|tracked|helper.c|int  main( ){return 0;}|1|helper.c'
    'a misformatted file with a space in its name|tracked|two words.cpp|int  a ;|1|two words.cpp'
    'misformatted, but not C++|tracked|notes.txt|int  main( ){return 0;}|0|-'
    'misformatted, but not tracked|untracked|loose.cpp|int  main( ){return 0;}|0|-'
    'a repository without .clang-format|no-style|bad.cpp|int  main( ){return 0;}|1|has no .clang-format'
    'a folder that is no git checkout|no-git|bad.cpp|int  main( ){return 0;}|77|skipped: '
    'no clang-format installed|no-program|bad.cpp|int  main( ){return 0;}|77|skipped: the formatting check needs'
)

step "the check on a scratch repository per case, by $("$program" --version)"
n=0
for row in "${cases[@]}"; do
    IFS='|' read -r name setup path content want_status want_text <<<"$row"
    n=$((n + 1))
    dir=$scratch/$n
    mkdir -p "$dir/$(dirname "$path")"
    [ "$setup" = no-git ] || git -C "$dir" init -q
    [ "$setup" = no-style ] || cp "$style" "$dir/.clang-format"
    # A formatted file beside every case, which the check must never name.
    printf 'int kept = 0;\n' >"$dir/kept.cpp"
    printf '%b\n' "$content" >"$dir/$path"
    if [ "$setup" != no-git ]; then
        git -C "$dir" add .clang-format kept.cpp 2>/dev/null
        [ "$setup" = untracked ] || git -C "$dir" add -- "$path"
    fi
    if [ "$setup" = no-program ]; then
        said=$(CLANG_FORMAT=q9-no-such-clang-format bash "$check" "$dir" 2>&1)
    else
        said=$(CLANG_FORMAT=$program bash "$check" "$dir" 2>&1)
    fi
    status=$?

    fault=
    if [ "$status" != "$want_status" ]; then
        fault="status $status, not $want_status"
    elif [ "$want_text" = - ] && grep -qE '^  [^ ].*:$' <<<"$said"; then
        fault="it named $(grep -E '^  [^ ].*:$' <<<"$said" | tr -d '\n')"
    elif [ "$want_text" != - ] && ! grep -qF -- "$want_text" <<<"$said"; then
        fault="nothing in its output says '$want_text'"
    elif grep -qF '  kept.cpp:' <<<"$said"; then
        fault="it named the formatted kept.cpp"
    elif [ "$want_status" = 1 ] && [ "$want_text" = "$path" ] &&
        ! { grep -qxF "  $path:" <<<"$said" && grep -qF ': error: code should be clang-formatted' <<<"$said"; }; then
        fault="it did not name $path with the place to mend"
    fi
    if [ -z "$fault" ]; then
        if [ "$want_text" = - ]; then
            ok "$name: status $status, no file named"
        else
            ok "$name: status $status, '$want_text'"
        fi
    else
        fail_check "$name: $fault; it said:"
        sed 's/^/    | /' <<<"$said"
    fi
done
finish
