#!/bin/bash
# SPDX-License-Identifier: MIT
# run.sh TARGET SEEDS...: one fuzz target as a test: every seed once, then
# FUZZ_RUNS inputs (else the test's own Q9_FUZZ_RUNS, else 10000) from a
# fixed random seed. What it
# finds new goes to a folder of its own, removed afterwards, so the seeds
# stay as they are; a crash is kept beside the target (crash-*), and the
# test fails.
set -euo pipefail
target=${1:?usage: run.sh TARGET SEEDS...}
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$(basename "$target").XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$(dirname "$target")/fuzz-artifacts
mkdir -p "$artifacts"
"$target" -runs="${FUZZ_RUNS:-${Q9_FUZZ_RUNS:-10000}}" -seed=1 -timeout=60 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$(basename "$target")-" "$work" "$@"
