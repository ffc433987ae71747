#!/bin/bash
# SPDX-License-Identifier: MIT
# q9layout merge as git's merge driver, set up as docs/q9layout.md says, in a
# scratch repository: two designers change one stage on two branches, and
# git merge, rebase and cherry-pick merge it tile by tile. Then merge on its
# own: what it refuses, and that it writes nothing then.
# usage: merge.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$@"

# The driver runs "q9layout merge" from the PATH, as the docs set it up.
q9_git

# poke FILE TILE CODE...: sets the tiles of FILE to the codes (decimal).
poke() {
    local file=$1
    shift
    while [ $# -ge 2 ]; do
        printf "\\x$(printf %02x "$2")" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none
        shift 2
    done
}
# changed A B: the tiles in which two files differ, as "tile:code-in-B ...".
changed() { cmp -l "$1" "$2" | while read -r at _ new; do printf '%d:%d ' $((at - 1)) $((8#$new)); done; }

repo=$WORK/repo
git init -q -b main "$repo" && cd "$repo" || exit 1
step "set up as in docs/q9layout.md"
echo '*.bin diff=q9layout merge=q9layout' >.gitattributes
git config diff.q9layout.textconv q9layout-text
git config merge.q9layout.driver 'q9layout merge %O %A %B -o %A'
# A stage whose codes are never 37, 38, 39 or 58, the codes the branches set.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 5) % 37 for i in range(4096)))' >stage.bin
cp stage.bin "$WORK/base.bin"
git add .gitattributes stage.bin && git commit -qm "the stage" && ok "committed stage.bin"

# branch NAME TILE CODE...: a branch from main's first commit whose one commit
# sets those tiles.
branch() {
    local name=$1
    shift
    git checkout -q -b "$name" "$(git rev-list --max-parents=0 HEAD)" &&
        poke stage.bin "$@" && git commit -qam "$name" || fail_check "could not make branch $name"
}
# merged WHAT EXPECTED: the work tree's stage.bin is EXPECTED, byte for byte.
merged() {
    if cmp -s stage.bin "$2"; then
        ok "$1: stage.bin holds exactly the expected 4096 bytes"
    else
        fail_check "$1: stage.bin differs from the expected at: $(changed "$2" stage.bin)"
    fi
}

step "changes to different tiles merge"
branch left 0 58 1 58 64 58 && git checkout -q main
branch right 4095 37 4094 37 4031 37
cp "$WORK/base.bin" "$WORK/expected.bin"
poke "$WORK/expected.bin" 0 58 1 58 64 58 4095 37 4094 37 4031 37
STATUS=0
git merge -q --no-edit left >"$WORK/git.out" 2>&1 || STATUS=$?
if [ "$STATUS" = 0 ] && [ -z "$(git status --porcelain)" ]; then
    ok "git merge: status 0, a merge commit, nothing left over"
else
    fail_check "git merge of disjoint changes: status $STATUS, $(git status --porcelain)"
    sed 's/^/    /' "$WORK/git.out"
fi
merged "disjoint changes" "$WORK/expected.bin"
git show HEAD:stage.bin >"$WORK/committed.bin"
cmp -s "$WORK/committed.bin" "$WORK/expected.bin" && ok "  and that is what was committed" ||
    fail_check "  the merge commit holds another layout"

step "the same tile changed to the same code merges"
branch same-a 100 39 5 58 && git checkout -q main
branch same-b 100 39 4000 37
STATUS=0
git merge --no-edit same-a >"$WORK/git.out" 2>"$WORK/git.err" || STATUS=$?
cp "$WORK/base.bin" "$WORK/expected.bin"
poke "$WORK/expected.bin" 100 39 5 58 4000 37
if [ "$STATUS" = 0 ] && ! grep -q CONFLICT "$WORK/git.out" && [ ! -s "$WORK/git.err" ]; then
    ok "git merge: status 0, no conflict, nothing from the driver"
else
    fail_check "git merge: status $STATUS"; sed 's/^/    /' "$WORK/git.out" "$WORK/git.err"
fi
merged "the same change on both sides" "$WORK/expected.bin"

step "the same tile changed differently is a conflict: ours kept, every clean change in"
# Tiles 100 and 2000 are changed by both sides to codes of their own, 300 by
# both to the same code; 5 only by ours, 4000 only by theirs.
branch theirs 100 37 2000 38 300 39 4000 37 && git checkout -q main
branch ours 100 58 2000 39 300 39 5 58
STATUS=0
git merge --no-edit theirs >"$WORK/git.out" 2>"$WORK/git.err" || STATUS=$?
cp "$WORK/base.bin" "$WORK/expected.bin"
poke "$WORK/expected.bin" 100 58 2000 39 300 39 5 58 4000 37
if [ "$STATUS" = 1 ] && grep -qx 'CONFLICT (content): Merge conflict in stage.bin' "$WORK/git.out" &&
    [ "$(git status --porcelain)" = "UU stage.bin" ]; then
    ok "git merge: status 1, 'CONFLICT (content): Merge conflict in stage.bin', status UU"
else
    fail_check "git merge with a conflict: status $STATUS, $(git status --porcelain)"
    sed 's/^/    /' "$WORK/git.out" "$WORK/git.err"
fi
merged "the conflicted merge" "$WORK/expected.bin"
expected_lines="q9layout: merge: conflict at tile 100 (column 36, row 1): base $(od -An -tu1 -j100 -N1 "$WORK/base.bin" | tr -d ' ')"
conflicts=$(grep '^q9layout: merge: conflict at ' "$WORK/git.err" | sed 's/.* at tile \([0-9]*\) .*/\1/' | tr '\n' ' ')
if [ "$conflicts" = "100 2000 " ] && grep -q "^$expected_lines" "$WORK/git.err" &&
    grep -qF 'ours 58 (3A - Ring), theirs 37 (25 - Bumper)' "$WORK/git.err" &&
    grep -qx 'q9layout: merge: 2 tiles in conflict, each keeping OURS'"'"'s code' "$WORK/git.err"; then
    ok "the driver listed exactly tiles 100 and 2000, with the three codes and labels"
else
    fail_check "the driver listed tiles '$conflicts':"; sed 's/^/    /' "$WORK/git.err"
fi
# Settled as the docs say: look at the listed tiles, set them, add, commit.
q9layout text stage.bin | awk 'NR == 2 { $37 = "25" } { print }' | q9layout build - -o stage.bin
git add stage.bin && git commit -qm "merged, tile 100 theirs" && [ -z "$(git status --porcelain)" ] &&
    ok "settled with build, git add and git commit" || fail_check "could not settle the merge"
poke "$WORK/expected.bin" 100 37
merged "the settled merge" "$WORK/expected.bin"
{ echo "== git merge"; cat "$WORK/git.out" "$WORK/git.err"; } >"$WORK/conflict.txt"

step "a side that is no layout: git reports a conflict, the driver wrote nothing"
git checkout -q -b cut "$(git rev-list --max-parents=0 HEAD)" && truncate -s 4095 stage.bin &&
    git commit -qam "cut short"
branch whole 1 58
cp stage.bin "$WORK/ours-whole.bin"
STATUS=0
git merge --no-edit cut >"$WORK/git.out" 2>"$WORK/git.err" || STATUS=$?
if [ "$STATUS" = 1 ] && grep -q 'CONFLICT (content): Merge conflict in stage.bin' "$WORK/git.out" &&
    grep -q 'holds 4095 bytes, not the 4096 of a layout; nothing is merged' "$WORK/git.err"; then
    ok "git merge: status 1, a conflict, the driver said: $(cat "$WORK/git.err")"
else
    fail_check "git merge of a cut layout: status $STATUS"; sed 's/^/    /' "$WORK/git.out" "$WORK/git.err"
fi
merged "the merge that was refused, ours as it was" "$WORK/ours-whole.bin"
git merge --abort

step "rebase and cherry-pick merge through the driver too"
branch feature 10 58 && poke stage.bin 11 58 && git commit -qam "feature, second"
git checkout -q -b trunk "$(git rev-list --max-parents=0 HEAD)" && poke stage.bin 4080 37 &&
    git commit -qam "trunk"
git checkout -q feature
STATUS=0
git rebase trunk >"$WORK/git.out" 2>&1 || STATUS=$?
cp "$WORK/base.bin" "$WORK/expected.bin"
poke "$WORK/expected.bin" 10 58 11 58 4080 37
if [ "$STATUS" = 0 ] && [ "$(git rev-list --count trunk..feature)" = 2 ] && [ -z "$(git status --porcelain)" ]; then
    ok "git rebase: status 0, both commits replayed on trunk"
else
    fail_check "git rebase: status $STATUS"; sed 's/^/    /' "$WORK/git.out"; git rebase --abort 2>/dev/null
fi
merged "rebase" "$WORK/expected.bin"
git checkout -q -b picked "$(git rev-list --max-parents=0 HEAD)" && poke stage.bin 2048 39 &&
    git commit -qam "picked's own"
STATUS=0
git cherry-pick trunk >"$WORK/git.out" 2>&1 || STATUS=$?
cp "$WORK/base.bin" "$WORK/expected.bin"
poke "$WORK/expected.bin" 2048 39 4080 37
[ "$STATUS" = 0 ] && [ -z "$(git status --porcelain)" ] && ok "git cherry-pick: status 0" ||
    { fail_check "git cherry-pick: status $STATUS"; sed 's/^/    /' "$WORK/git.out"; }
merged "cherry-pick" "$WORK/expected.bin"

step "merge on its own: whole layouts only, nothing written on trouble"
cd "$WORK" || exit 1
cp base.bin ours.bin && poke ours.bin 7 58
cp base.bin theirs.bin && poke theirs.bin 8 37
head -c 4095 base.bin >short.bin
{ cat base.bin; echo; } >long.bin
cp base.bin expected.bin && poke expected.bin 7 58 8 37
# arguments|what stderr says: each refused with status 2, ours.bin and the
# output as they were.
while IFS='|' read -r arguments says; do
    cp ours.bin kept.bin
    before=$(stat -c '%i %s %Y' kept.bin)
    rm -f out.bin
    # shellcheck disable=SC2086 # the arguments are words
    run "$Q9LAYOUT" merge $arguments
    if expect "merge $arguments" 2 "" stdout-empty && grep -qF -- "$says" "$ERR" && [ ! -e out.bin ] &&
        cmp -s kept.bin ours.bin && [ "$(stat -c '%i %s %Y' kept.bin)" = "$before" ]; then
        ok "  $(head -1 "$ERR"); nothing written"
    else
        fail_check "  said '$(cat "$ERR")', or wrote: $(ls out.bin 2>/dev/null) $(cmp kept.bin ours.bin)"
    fi
done <<'CASES'
base.bin short.bin theirs.bin -o out.bin|short.bin holds 4095 bytes, not the 4096 of a layout
base.bin kept.bin short.bin -o kept.bin|short.bin holds 4095 bytes, not the 4096 of a layout
short.bin kept.bin theirs.bin -o kept.bin|short.bin holds 4095 bytes
base.bin kept.bin long.bin -o kept.bin|long.bin is longer than the 4096 bytes of a layout
base.bin missing.bin theirs.bin -o out.bin|missing.bin: No such file or directory
base.bin kept.bin theirs.bin -o no/such/out.bin|no/such/out.bin:
CASES
# -o OURS: read whole first, so no same-file refusal; standard output when
# no -o is given.
run "$Q9LAYOUT" merge base.bin ours.bin theirs.bin -o ours.bin
expect "merge -o OURS" 0 0 stdout-empty && cmp -s ours.bin expected.bin && ok "  OURS holds the merge"
cp base.bin ours.bin && poke ours.bin 7 58
run "$Q9LAYOUT" merge base.bin ours.bin theirs.bin
expect "merge without -o" 0 0 && cmp -s "$OUT" expected.bin && ok "  the merge on standard output"
run "$Q9LAYOUT" merge - ours.bin theirs.bin -o - <base.bin
expect "merge - ... -o -" 0 0 && cmp -s "$OUT" expected.bin && ok "  from standard input to standard output"
poke theirs.bin 7 37
run "$Q9LAYOUT" merge base.bin ours.bin theirs.bin -o out.bin
expect "merge with a conflict into a file" 1 2 stdout-empty &&
    [ "$(changed base.bin out.bin)" = "7:58 8:37 " ] && ok "  ours kept at tile 7, theirs' tile 8 in"

cat "$WORK/conflict.txt"
finish
