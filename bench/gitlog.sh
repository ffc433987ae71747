#!/bin/bash
# SPDX-License-Identifier: MIT
# git log -p over a history of 500 commits of one layout, each changing one
# tile, as a reviewer reads it: without the textconv (binary files differ),
# with the textconv of two words "q9layout text" (git starts it through
# /bin/sh) and of one word q9layout-text (started by git itself), and with
# cachetextconv as well, once cold (the run that fills git's cache,
# refs/notes/textconv/q9layout) and once warm. The settings take turns within
# each round, so that a load on the machine falls on all alike; prints the
# median wall and CPU time of each (git and all it starts), the cost a
# commit, and the median of each round's ratio of two words to one.
#
#   bench/gitlog.sh [BUILD_DIR] [RUNS]     BUILD_DIR defaults to $BUILD_DIR, else build; RUNS to 5
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
runs=${2:-5}
commits=500
q9layout=$(realpath "$build_dir/bin/q9layout")

work=$(mktemp -d /tmp/q9layout-gitlog.XXXXXX)
trap 'rm -rf "$work"' EXIT
# git's own settings only, and q9layout from the PATH as docs/q9layout.md sets it up.
export HOME=$work/home GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_PAGER=cat LC_ALL=C
# The cache is kept as notes, which git commits under this name.
export GIT_AUTHOR_NAME=q9bench GIT_AUTHOR_EMAIL=q9bench@localhost
export GIT_COMMITTER_NAME=q9bench GIT_COMMITTER_EMAIL=q9bench@localhost
mkdir -p "$HOME" "$work/bin"
ln -s "$q9layout" "$work/bin/q9layout"
ln -s "$q9layout" "$work/bin/q9layout-text"
export PATH=$work/bin:$PATH
repo=$work/repo
git init -q "$repo"
cd "$repo"

# The history in one fast-import stream: commit n sets tile n * 7 mod 4096
# of the layout before to a code of its own.
python3 - "$commits" <<'PY' | git fast-import --quiet
import random, sys
commits = int(sys.argv[1])
rng = random.Random(17)
layout = bytearray(rng.randrange(256) for _ in range(4096))
out = sys.stdout.buffer
def data(b):
    out.write(b"data %d\n" % len(b)); out.write(b); out.write(b"\n")
attributes = b"*.bin diff=q9layout\n"
for n in range(commits):
    if n:
        tile = n * 7 % 4096
        layout[tile] = (layout[tile] + 1 + rng.randrange(255)) % 256
    out.write(b"commit refs/heads/main\n")
    out.write(b"committer q9bench <q9bench@localhost> %d +0000\n" % (1700000000 + n))
    data(b"change %d" % n)
    out.write(b"M 100644 inline .gitattributes\n"); data(attributes)
    out.write(b"M 100644 inline stage.bin\n"); data(bytes(layout))
PY
git checkout -q main
[ "$(git rev-list --count HEAD)" = $commits ] || { echo "the history is not $commits commits" >&2; exit 1; }

# One log, to see that the textconv works: the last change is one row.
git config diff.q9layout.textconv "q9layout text"
changed=$(git log -p -1 -- stage.bin | grep -c '^+[0-9A-F][0-9A-F] ')
[ "$changed" = 1 ] || { echo "git log -p -1 shows $changed changed rows, expected 1" >&2; exit 1; }

log() { git log -p -- stage.bin >/dev/null || { echo "git log -p failed" >&2; kill $$; }; }
# median VALUES...: of the values given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# timed: one run of log, "WALL CPU" in seconds, CPU that of git and all it
# started (user and system).
timed() {
    local TIMEFORMAT='%R %U %S' times
    # time's own line is the last one; git may say more before it.
    times=$({ time log; } 2>&1 | tail -1)
    awk '{ printf "%.4f %.4f", $1, $2 + $3 }' <<<"$times"
}
# use SETTING: sets the textconv and cache as SETTING says.
use() {
    git config --unset diff.q9layout.textconv || true
    git config --unset diff.q9layout.cachetextconv || true
    case $1 in
    two) git config diff.q9layout.textconv "q9layout text" ;;
    one) git config diff.q9layout.textconv q9layout-text ;;
    cold | warm)
        git config diff.q9layout.textconv q9layout-text
        git config diff.q9layout.cachetextconv true
        # The first run of a round fills the cache, the next one reads it.
        if [ "$1" = cold ]; then
            git update-ref -d refs/notes/textconv/q9layout 2>/dev/null || true
        fi
        ;;
    esac
}

settings=(plain two one cold warm)
declare -A wall cpu
ratios=() cpu_ratios=()
for ((i = 0; i < runs; i++)); do
    declare -A round=()
    for setting in "${settings[@]}"; do
        use "$setting"
        read -r w c <<<"$(timed)"
        wall[$setting]+="$w " cpu[$setting]+="$c "
        round[$setting]="$w $c"
    done
    read -r w2 c2 <<<"${round[two]}"
    read -r w1 c1 <<<"${round[one]}"
    ratios+=("$(awk -v a="$w2" -v b="$w1" 'BEGIN { printf "%.3f", a / b }')")
    cpu_ratios+=("$(awk -v a="$c2" -v b="$c1" 'BEGIN { printf "%.3f", a / b }')")
done
notes=$(git notes --ref textconv/q9layout list | wc -l)

per_commit() { awk -v t="$1" -v n=$commits 'BEGIN { printf "%.2f", t * 1000 / n }'; }
echo "git log -p of a layout over $commits commits, each changing one tile (median of $runs rounds)"
printf '  %-50s %8s %8s %12s\n' "" "wall s" "CPU s" "ms a commit"
row() {
    # shellcheck disable=SC2086 # the times are words
    local w c
    w=$(median ${wall[$1]}) c=$(median ${cpu[$1]})
    printf '  %-50s %8s %8s %12s\n' "$2" "$w" "$c" "$(per_commit "$w")"
}
row plain "no textconv (Binary files differ)"
row two 'textconv "q9layout text" (through /bin/sh)'
row one "textconv q9layout-text (one word, no shell)"
row cold "  + cachetextconv, first run (fills the cache)"
row warm "  + cachetextconv, later runs"
echo "  two words / one word, each round: wall $(median "${ratios[@]}") x, CPU $(median "${cpu_ratios[@]}") x (median); $notes texts cached"
