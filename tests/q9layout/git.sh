#!/bin/bash
# SPDX-License-Identifier: MIT
# Layouts in git, set up as docs/q9layout.md says: git diff, git log -p and git show
# print a changed tile as one changed row of codes.
# usage: git.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$@"

# textconv runs q9layout-text from the PATH, as docs/q9layout.md sets it up:
# the build's link beside the program.
q9_git
repo=$WORK/repo
git init -q "$repo" && cd "$repo" || exit 1
git config user.name q9test && git config user.email q9test@localhost

step "set up as in docs/q9layout.md"
echo '*.bin diff=q9layout' >.gitattributes
git config diff.q9layout.textconv q9layout-text
head -c 4096 /dev/urandom >stage.bin
git add .gitattributes stage.bin && git commit -qm "a layout" && ok "committed stage.bin"

step "change tile 100 (row 1, column 36) with build"
q9layout text stage.bin >stage.txt
# Row 1 is line 2; column 36 is the 37th code. 25 is never the old code here.
old=$(sed -n 2p stage.txt | cut -d' ' -f37)
new=25
[ "$old" = 25 ] && new=26
awk -v n="$new" 'NR == 2 { $37 = n } { print }' stage.txt >changed.txt
run q9layout build changed.txt -o stage.bin
expect "build" 0 0
cmp -l <(head -c 4096 "$WORK/repo/stage.bin") <(git show HEAD:stage.bin) | awk '{ print $1 }' \
    >"$WORK/bytes"
if [ "$(cat "$WORK/bytes")" = 101 ]; then ok "only byte 101 (tile 100) changed"; else
    fail_check "changed bytes: $(tr '\n' ' ' <"$WORK/bytes")"; fi

# changed_rows WHAT: the -/+ lines of a diff on stdin are exactly the old and
# new row 1, one each.
changed_rows() {
    local diff removed added
    diff=$(cat)
    removed=$(grep '^-' <<<"$diff" | grep -v '^---')
    added=$(grep '^+' <<<"$diff" | grep -v '^+++')
    if [ "$removed" = "-$(sed -n 2p stage.txt)" ] && [ "$added" = "+$(sed -n 2p changed.txt)" ]; then
        ok "$1: exactly one changed row, $old -> $new at its 37th code"
    else
        fail_check "$1 does not show exactly row 1 changed:"
        sed 's/^/    /' <<<"$diff" | cut -c1-100 | head -20
    fi
    if grep -q 'Binary files' <<<"$diff"; then fail_check "$1 says Binary files"; fi
}

step "git diff, git log -p, git show"
git diff -- stage.bin | changed_rows "git diff"
# One word: git starts q9layout-text itself, no shell between.
if command -v strace >/dev/null; then
    # (LeakSanitizer cannot run under ptrace, in the sanitizer build.)
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -f -qq -e trace=execve -e signal=none -o "$WORK/exec.trace" git diff -- stage.bin >/dev/null
    shells=$(grep -c 'execve("/bin/sh"' "$WORK/exec.trace")
    started=$(grep -c 'execve("[^"]*/q9layout-text"' "$WORK/exec.trace")
    if [ "$shells" = 0 ] && [ "$started" = 2 ]; then
        ok "git diff started q9layout-text twice and no shell"
    else
        fail_check "git diff started $started q9layout-text and $shells shells"
    fi
else
    fail_check "no strace to see what git starts (scripts/install-deps.sh --tests)"
fi
git config diff.q9layout.textconv "q9layout text"
git diff -- stage.bin | changed_rows "git diff with the textconv of two words"
git config diff.q9layout.textconv q9layout-text
git commit -qam "tile 100 changed" && ok "committed the change"
git log -p -1 -- stage.bin | changed_rows "git log -p"
git show HEAD -- stage.bin | changed_rows "git show"
# The first commit adds the file: all 64 rows, nothing removed.
added=$(git log -p --reverse -- stage.bin | sed -n '/^commit/,$p' | awk '/^commit/ { n++ } n == 1' |
    grep -c '^+[0-9A-F][0-9A-F] ')
[ "$added" = 64 ] && ok "git log -p shows the new layout as 64 rows" ||
    fail_check "git log -p of the first commit shows $added rows"

step "cachetextconv: the same log, the texts kept in git's notes"
git log -p -- stage.bin >"$WORK/uncached.log"
git config diff.q9layout.cachetextconv true
git log -p -- stage.bin >"$WORK/filling.log"
git log -p -- stage.bin >"$WORK/cached.log"
notes=$(git notes --ref textconv/q9layout list 2>/dev/null | wc -l)
if cmp -s "$WORK/uncached.log" "$WORK/filling.log" && cmp -s "$WORK/uncached.log" "$WORK/cached.log" &&
    [ "$notes" = 2 ]; then
    ok "git log -p the same with the cache, filling it and from it; $notes texts kept"
else
    fail_check "git log -p with cachetextconv differs, or $notes texts kept (expected 2)"
fi

step "the difftool of docs/q9layout.md opens the picture of the change"
# xdg-open here keeps what it was asked to open.
cat >"$WORK/bin/xdg-open" <<OPEN
#!/bin/sh
cp "\$1" "$WORK/opened.png"
OPEN
chmod +x "$WORK/bin/xdg-open"
git config difftool.q9layout.cmd \
    'q9layout render "$REMOTE" --diff "$LOCAL" -o "${TMPDIR:-/tmp}/$(basename "$MERGED").diff.png" &&
     xdg-open "${TMPDIR:-/tmp}/$(basename "$MERGED").diff.png"'
# The work tree's stage.bin against the commit before the change.
git show HEAD~1:stage.bin >"$WORK/before.bin"
TMPDIR=$WORK git difftool -y -t q9layout HEAD~1 -- stage.bin >"$WORK/difftool.out" 2>&1
q9layout render stage.bin --diff "$WORK/before.bin" -o "$WORK/expected.png"
if [ -s "$WORK/opened.png" ] && cmp -s "$WORK/opened.png" "$WORK/expected.png"; then
    ok "git difftool -t q9layout opened render --diff of the change"
else
    fail_check "the difftool opened no picture, or not the expected one:"; sed 's/^/    /' "$WORK/difftool.out"
fi

finish
