#!/bin/bash
# SPDX-License-Identifier: MIT
# The exit status of every command, --help included, when its standard output
# is a pipe whose reader has gone, a full disk (/dev/full), or closed. A
# reader that went away had all it wanted: the command's own status, nothing
# said. A full or closed standard output is trouble when the command writes
# there: status 2 and "q9layout: standard output: REASON"; a command that
# writes only files keeps its status.
# usage: exits.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$@"
cd "$WORK" || exit 1
q=$Q9LAYOUT

layout_with base.bin 0 1
layout_with ours.bin 0 1 10 58
layout_with theirs.bin 0 1 20 37
layout_with clash.bin 0 1 10 37
layout_with other.bin 5 39
"$q" text base.bin >base.txt
mkdir -p extensions
mapfile -t commands < <("$q" --list-commands)

# as HOW COMMAND...: runs it with standard output a pipe whose reader is
# gone before the first byte (pipe), /dev/full (full) or closed (closed);
# standard error in $ERR, the status in STATUS.
as() {
    local how=$1
    shift
    STATUS=0
    python3 - "$how" "$@" 2>"$ERR" <<'PY' || STATUS=$?
import os, subprocess, sys
how, args = sys.argv[1], sys.argv[2:]
if how == "pipe":
    r, w = os.pipe()
    os.close(r)
    sys.exit(subprocess.call(args, stdout=w))
if how == "full":
    with open("/dev/full", "w") as full:
        sys.exit(subprocess.call(args, stdout=full))
# The child's descriptor 1 closed between fork and exec.
sys.exit(subprocess.call(args, preexec_fn=lambda: os.close(1)))
PY
}

# arguments|status|writes: what the command is given; its status with a
# standard output that takes everything; whether it writes to standard
# output (yes) or only to files (no).
rows=$(
    cat <<'CASES'
--help|0|yes
-h|0|yes
--version|0|yes
text base.bin|0|yes
build base.txt -o -|0|yes
build base.txt -o built.bin|0|no
diff base.bin base.bin|0|no
diff base.bin other.bin|1|yes
stats base.bin|0|yes
merge base.bin ours.bin theirs.bin|0|yes
merge base.bin ours.bin clash.bin -o -|1|yes
merge base.bin ours.bin theirs.bin -o merged.bin|0|no
merge base.bin ours.bin clash.bin -o merged.bin|1|no
render base.bin -o -|0|yes
render base.bin -o rendered.png|0|no
tiled-extension extensions|0|yes
CASES
    # Every command's help too.
    for command in "${commands[@]}"; do echo "$command --help|0|yes"; done
)
# Every command of the table has a row.
for command in "${commands[@]}"; do
    grep -q "^$command " <<<"$rows" || fail_check "no row for $command"
done

step "every command, into a closed pipe, /dev/full and a closed standard output"
while IFS='|' read -r arguments status writes; do
    # First with a standard output that takes everything, for its status
    # and what it says on standard error.
    # shellcheck disable=SC2086 # the arguments are words
    run "$q" $arguments
    [ "$STATUS" = "$status" ] || fail_check "q9layout $arguments: status $STATUS, expected $status"
    plain_err=$(cat "$ERR")
    for how in pipe full closed; do
        want=$status says=$plain_err
        if [ "$writes" = yes ] && [ "$how" != pipe ]; then
            want=2
            [ "$how" = full ] && says="q9layout: standard output: No space left on device" ||
                says="q9layout: standard output: Bad file descriptor"
        fi
        # shellcheck disable=SC2086
        as "$how" "$q" $arguments
        got=$(cat "$ERR")
        # A failed write is the one thing said: merge lists its conflicts
        # only once the merge is written.
        if [ "$STATUS" = "$want" ] && [ "$got" = "$says" ]; then
            ok "$arguments, $how: status $STATUS${got:+, '$(head -1 <<<"$got")'}"
        else
            fail_check "$arguments, $how: status $STATUS, expected $want; stderr:"
            sed 's/^/      /' "$ERR"
        fi
    done
done <<<"$rows"

finish
