#!/bin/bash
# SPDX-License-Identifier: MIT
# git log -p over a history of 500 commits of one layout, each changing one
# tile, as a reviewer reads it: without the textconv (binary files differ),
# with "q9layout text" as the textconv, and with cachetextconv as well, once
# cold (the run that fills git's cache, refs/notes/textconv/q9layout) and
# once warm. Prints the median time of each and the cost a commit.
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
# median SECONDS...: of the times given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# timed: one run of log, in seconds.
timed() {
    local start end
    start=$(date +%s.%N)
    log
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
measure() { local times=() i; for ((i = 0; i < runs; i++)); do times+=("$("$@")"); done; median "${times[@]}"; }

git config --unset diff.q9layout.textconv
t_plain=$(measure timed)
git config diff.q9layout.textconv "q9layout text"
t_textconv=$(measure timed)
git config diff.q9layout.cachetextconv true
cold=()
for ((i = 0; i < runs; i++)); do
    git update-ref -d refs/notes/textconv/q9layout 2>/dev/null || true
    cold+=("$(timed)")
done
t_cold=$(median "${cold[@]}")
t_warm=$(measure timed)
notes=$(git notes --ref textconv/q9layout list | wc -l)

per_commit() { awk -v t="$1" -v n=$commits 'BEGIN { printf "%.2f", t * 1000 / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", a / b }'; }
echo "git log -p of a layout over $commits commits, each changing one tile (median of $runs runs)"
printf '  %-46s %9s %12s\n' "" "total s" "ms a commit"
printf '  %-46s %9s %12s\n' "no textconv (Binary files differ)" "$t_plain" "$(per_commit "$t_plain")"
printf '  %-46s %9s %12s\n' "textconv q9layout text" "$t_textconv" "$(per_commit "$t_textconv")"
printf '  %-46s %9s %12s\n' "  + cachetextconv, first run (fills the cache)" "$t_cold" "$(per_commit "$t_cold")"
printf '  %-46s %9s %12s\n' "  + cachetextconv, later runs" "$t_warm" "$(per_commit "$t_warm")"
echo "  textconv: $(ratio "$t_textconv" "$t_plain") x the run without it; cached: $(ratio "$t_textconv" "$t_warm") x faster than uncached; $notes texts cached"
