#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the benchmark: start-up and peak
# memory of the real window and of the bare floor window under an Xvfb of its
# own, then the per-event costs under callgrind and timed, on the offscreen
# platform and on xcb under that Xvfb with real input; then q9layout from start
# to exit (bench/q9layout.sh). Prints its tables. A missed target is printed
# as MISS; it does not fail.
#
#   bench/run.sh [BUILD_DIR] [q9bench options: --runs N, --out DIR]
#   BUILD_DIR defaults to $BUILD_DIR, else build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
shift || true

scripts/install-deps.sh --bench
scripts/build.sh "$build_dir"

# The start-up runs use xcb on this Xvfb; q9bench sets the platform of each run.
# Its screen holds the window at its designed size at Qt's scale 2 too, as
# the per-event runs on xcb need.
source tests/support/xvfb.sh
trap xvfb_stop EXIT
XVFB_SCREEN=2560x1600x24 xvfb_start
"$build_dir/bin/q9bench" --out "$build_dir/bench-out" "$@"

# q9layout from start to exit, one process per command.
echo
bench/q9layout.sh "$build_dir"

# git log -p with and without the textconv and its cache.
echo
bench/gitlog.sh "$build_dir"
