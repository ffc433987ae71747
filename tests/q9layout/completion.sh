#!/bin/bash
# SPDX-License-Identifier: MIT
# The bash completion of q9layout, run in bash as bash runs it: the words of
# a command line in COMP_WORDS, the function called, COMPREPLY compared.
# usage: completion.sh path/to/q9layout.bash
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
script=$(realpath "${1:?usage: $0 path/to/q9layout.bash}")
work=$(mktemp -d /tmp/q9layout-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder pictures
touch a.bin "my stage.bin" b.txt c.png notes folder/d.bin

# shellcheck source=/dev/null
source "$script"
step "registered for q9layout"
registered=$(complete -p q9layout 2>&1)
[ "$registered" = "complete -F _q9layout q9layout" ] && ok "$registered" ||
    fail_check "complete -p q9layout: $registered"

# complete_line LINE: completes the last word of LINE (a trailing space: a
# new, empty word), splitting words as bash does by default, '=' included;
# prints COMPREPLY sorted, one a line.
complete_line() {
    local line=$1
    local IFS=$' \t\n'
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [ "${line: -1}" = " " ] && COMP_WORDS+=("")
    [ "${line: -1}" = "=" ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _q9layout
    printf '%s\n' "${COMPREPLY[@]}" | sort | sed '/^$/d'
}

step "commands, options and file names"
# line|what it offers, sorted, separated by commas
while IFS='|' read -r line expected; do
    got=$(complete_line "$line" | paste -sd, -)
    if [ "$got" = "$expected" ]; then
        ok "'$line' -> $got"
    else
        fail_check "'$line' -> '$got', expected '$expected'"
    fi
done <<'CASES'
q9layout |--help,--version,-h,build,diff,render,stats,text
q9layout re|render
q9layout -|--help,--version,-h
q9layout text |a.bin,folder,my stage.bin,pictures
q9layout text f|folder
q9layout text folder/|folder/d.bin
q9layout stats m|my stage.bin
q9layout diff a.bin |a.bin,folder,my stage.bin,pictures
q9layout build |b.txt,folder,pictures
q9layout build b.txt -o |a.bin,folder,my stage.bin,pictures
q9layout build b.txt --output=|a.bin,folder,my stage.bin,pictures
q9layout build b.txt --output=a|a.bin
q9layout build b.txt -|--help,--output,-h,-o
q9layout text -|--help,-h
q9layout render a.bin -o |c.png,folder,pictures
q9layout render a.bin --|--background,--diff,--help,--output,--pictures,--scale
q9layout render a.bin --scale |1,2,3,4,5,6,7,8
q9layout render a.bin --pictures |folder,pictures
q9layout render a.bin --diff |a.bin,folder,my stage.bin,pictures
q9layout render a.bin --background |
q9layout frobnicate |
CASES

step "zsh: the file parses and compinit takes it for q9layout"
zsh_file=$(dirname "$script")/_q9layout
if ! command -v zsh >/dev/null; then
    fail_check "no zsh to load $zsh_file with"
elif zsh -n "$zsh_file" 2>"$work/zsh.err"; then
    taken=$(zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -d "$2/zcompdump"
        print -r -- ${_comps[q9layout]}' zsh "$(dirname "$zsh_file")" "$work" 2>&1)
    [ "$taken" = _q9layout ] && ok "compinit completes q9layout with _q9layout" ||
        fail_check "compinit: '$taken'"
else
    fail_check "zsh -n $zsh_file: $(cat "$work/zsh.err")"
fi

finish
