# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the q9layout scripts: a scratch folder, running the program with
# its output kept, and checks that report and go on, so that one run shows
# every fault (checks.sh, shared with the install tests).
#
#   source ../support/cli.sh; q9_init "$@"      # arguments: path/to/q9layout

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

WORK=

q9_init() {
    Q9LAYOUT=${1:?usage: $0 path/to/q9layout}
    [ -x "$Q9LAYOUT" ] || { echo "no program at $Q9LAYOUT"; exit 1; }
    Q9LAYOUT=$(realpath "$Q9LAYOUT")
    WORK=$(mktemp -d "/tmp/q9layout-$(basename "$0" .sh).XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    OUT=$WORK/stdout ERR=$WORK/stderr
}

# run COMMAND...: runs it with standard output in $OUT, standard error in
# $ERR and its exit status in STATUS.
run() {
    STATUS=0
    "$@" >"$OUT" 2>"$ERR" || STATUS=$?
}

# Reports what the last run printed, for a failure message.
show_run() {
    echo "    status $STATUS; stdout $(wc -c <"$OUT") bytes:"
    head -5 "$OUT" | cut -c1-120 | sed 's/^/      /'
    echo "    stderr:"
    head -5 "$ERR" | sed 's/^/      /'
}

# expect WHAT STATUS [stderr LINES] [stdout-empty]: the last run's status and
# how many lines it wrote on standard error.
expect() {
    local what=$1 status=$2 errLines=${3:-} emptyOut=${4:-}
    local problems=()
    [ "$STATUS" = "$status" ] || problems+=("status $STATUS, expected $status")
    if [ -n "$errLines" ] && [ "$(wc -l <"$ERR")" != "$errLines" ]; then
        problems+=("$(wc -l <"$ERR") lines on stderr, expected $errLines")
    fi
    if [ "$emptyOut" = stdout-empty ] && [ -s "$OUT" ]; then
        problems+=("something on stdout")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        ok "$what: status $status${errLines:+, $errLines line(s) on stderr}"
        return 0
    fi
    fail_check "$what: $(IFS=';'; echo "${problems[*]}")"
    show_run
    return 1
}

# text_of FILE: the text form worked out with od, from the file's first 4096
# bytes with missing ones as 0.
text_of() {
    local padded=$WORK/padded.$$
    head -c 4096 "$1" >"$padded"
    truncate -s 4096 "$padded"
    od -An -v -tx1 -w64 "$padded" | sed 's/^ //' | tr a-f A-F
    rm -f "$padded"
}

# layout_with FILE [TILE CODE]...: writes a layout of zeros with the codes
# (decimal) at the tiles given.
layout_with() {
    local file=$1
    shift
    head -c 4096 /dev/zero >"$file"
    while [ $# -ge 2 ]; do
        printf "\\x$(printf %02x "$2")" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none
        shift 2
    done
}

# q9_git: git with its own settings only (no user's or system's
# configuration, an author, no pager or editor), and q9layout and
# q9layout-text on the PATH from the build, as docs/q9layout.md sets git up.
q9_git() {
    export HOME=$WORK/home GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
    export GIT_AUTHOR_NAME=q9test GIT_AUTHOR_EMAIL=q9test@localhost
    export GIT_COMMITTER_NAME=q9test GIT_COMMITTER_EMAIL=q9test@localhost
    export GIT_PAGER=cat PAGER=cat LC_ALL=C GIT_EDITOR=true
    mkdir -p "$HOME" "$WORK/bin"
    ln -s "$Q9LAYOUT" "$WORK/bin/q9layout"
    ln -s "$(dirname "$Q9LAYOUT")/q9layout-text" "$WORK/bin/q9layout-text"
    export PATH=$WORK/bin:$PATH
}
