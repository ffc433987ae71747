#!/bin/bash
# SPDX-License-Identifier: MIT
# Every C++ and C source that git tracks is formatted as the .clang-format at
# the root of the tree says. The check names each file that is not, with the
# first places clang-format points at and the command that mends it.
# usage: clang-format.sh SOURCE-DIR
#        clang-format.sh --program   prints the program it runs (status 77
#                                    when there is none)
# CLANG_FORMAT names the program; by default clang-format-14 (Debian 12's,
# which scripts/install-deps.sh --tests installs), else clang-format.
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

# The version the tree is formatted with: others break some lines otherwise.
FORMATTED_WITH=14

if [ -z "${CLANG_FORMAT:-}" ]; then
    CLANG_FORMAT=clang-format
    command -v clang-format-$FORMATTED_WITH >/dev/null && CLANG_FORMAT=clang-format-$FORMATTED_WITH
fi
if ! command -v "$CLANG_FORMAT" >/dev/null; then
    echo "skipped: the formatting check needs $CLANG_FORMAT (scripts/install-deps.sh --tests installs it)"
    exit 77
fi
if [ "${1:-}" = --program ]; then
    echo "$CLANG_FORMAT"
    exit 0
fi

source_dir=${1:?usage: clang-format.sh SOURCE-DIR}
if ! command -v git >/dev/null; then
    echo "skipped: the formatting check needs git's list of the files of $source_dir, and git is not installed"
    exit 77
fi
# Listing the files of a tree that another user owns is safe; git refuses it
# unless told so.
git() { command git -c safe.directory="$(realpath "$source_dir")" "$@"; }

if ! why=$(git -C "$source_dir" rev-parse --is-inside-work-tree 2>&1 >/dev/null); then
    echo "skipped: the formatting check needs git's list of the files of $source_dir: $why"
    exit 77
fi

version=$("$CLANG_FORMAT" --version)
step "the files git tracks in $source_dir, by $version"
if ! [[ $version =~ version\ $FORMATTED_WITH\. ]]; then
    echo "  note: the tree is formatted with clang-format $FORMATTED_WITH; another version may want some lines otherwise"
fi
style=$(realpath "$source_dir")/.clang-format
if [ ! -f "$style" ]; then
    fail_check "$source_dir has no .clang-format"
    finish
fi

checked=0
wanting=()
while IFS= read -r -d '' path; do
    # Links and files deleted but not yet committed have no text to read.
    [ -f "$source_dir/$path" ] && [ ! -L "$source_dir/$path" ] || continue
    checked=$((checked + 1))
    if ! said=$(cd "$source_dir" && "$CLANG_FORMAT" --style="file:$style" --dry-run -Werror -- "$path" 2>&1); then
        wanting+=("$path")
        echo "  $path:"
        # Where the first differences are; or what clang-format said when it
        # could not check the file at all.
        places=$(grep -m3 ': error: code should be clang-formatted' <<<"$said") || places=$(head -n 3 <<<"$said")
        sed 's/^/    /' <<<"$places"
    fi
done < <(git -C "$source_dir" ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.cxx' '*.c')

if [ ${#wanting[@]} -eq 0 ]; then
    ok "all $checked C++ and C files are formatted"
else
    fail_check "${#wanting[@]} of $checked C++ and C files want formatting; mend them, in $source_dir, with"
    printf '    %s -i' "$CLANG_FORMAT"
    printf ' %q' "${wanting[@]}"
    echo
fi
finish
