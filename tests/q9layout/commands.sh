#!/bin/bash
# SPDX-License-Identifier: MIT
# The command table is the one list of q9layout's commands: the manual
# page's synopsis and its COMMANDS section, and the list in docs/q9layout.md,
# name exactly the commands that q9layout --list-commands names, in its
# order; the completion scripts name none, as they ask the program.
# usage: commands.sh path/to/q9layout SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$1"
source_dir=${2:?usage: $0 path/to/q9layout SOURCE_DIR}
man=$source_dir/man/q9layout.1
docs=$source_dir/docs/q9layout.md

table=$("$Q9LAYOUT" --list-commands | tr '\n' ' ')
[ "$(wc -w <<<"$table")" -ge 7 ] || fail_check "--list-commands gave only: $table"

# same WHERE NAMES: NAMES (one a line) are the table's commands, in order.
same() {
    local got
    got=$(tr '\n' ' ' <<<"$2")
    if [ "$got" = "$table" ]; then
        ok "$1: $got"
    else
        fail_check "$1 names '$got', the table '$table'"
    fi
}

step "the manual page"
# The synopsis: ".B q9layout text", one line a command, then the options.
same "SYNOPSIS" "$(sed -n '/^\.SH SYNOPSIS/,/^\.SH/p' "$man" |
    sed -n 's/^\.B q9layout \([a-z\\-]*\)$/\1/p' | sed 's/\\-/-/g')"
# COMMANDS: each command a tagged paragraph (.TP) at the section's own level;
# render's options are a level in (.RS ... .RE).
same "COMMANDS" "$(sed -n '/^\.SH COMMANDS/,/^\.SH OPTIONS/p' "$man" | awk '
    /^\.RS/ { depth++ } /^\.RE/ { depth-- }
    tagged && depth == 0 { split($2, word, /[ "]/); print word[1] }
    { tagged = ($0 == ".TP") }' | sed 's/\\-/-/g; s/"//g')"

step "docs/q9layout.md"
# The block under "## Commands": a line "q9layout COMMAND ..." each.
same "Commands" "$(sed -n '/^## Commands/,/^## /p' "$docs" | sed -n '/^```sh/,/^```$/p' |
    sed -n 's/^q9layout \([a-z-]*\).*/\1/p')"

step "the completion scripts take the commands from the program"
for script in "$source_dir/q9layout/completion/q9layout.bash" "$source_dir/q9layout/completion/_q9layout"; do
    named=()
    for command in $table; do
        grep -qw -- "$command" <(grep -v '^#' "$script" | grep -v '^ *#') && named+=("$command")
    done
    if [ ${#named[@]} = 0 ] && grep -q -- '--complete' "$script"; then
        ok "$(basename "$script") names no command and asks q9layout --complete"
    else
        fail_check "$(basename "$script") names: ${named[*]}"
    fi
done

finish
