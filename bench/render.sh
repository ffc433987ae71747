#!/bin/bash
# SPDX-License-Identifier: MIT
# The render benchmark, in one interleaved run per table with the runs
# paired (bench/render.py): q9layout-render of the layout that uses every code
# beside the floor (the same 4096 tiles composed with QImage and saved by Qt's
# PNG writer) and Tiled's tmxrasterizer on the equivalent 64 × 64 map of
# 24 × 24 tiles, made from the same pictures, against the targets (at most
# half of tmxrasterizer's time, a PNG at most 1.5 times as large); render to
# a short path, a path of 100 characters and standard output at scales 1, 4
# and 8; our PNG encoder against libspng and libpng at like settings, at
# those scales and for a batch of 1000 layouts; and instruction counts of
# single runs under callgrind. A missed target is printed as MISS; it does
# not fail.
#
#   bench/render.sh [BUILD_DIR] [RUNS]     BUILD_DIR defaults to $BUILD_DIR, else build; RUNS to 15
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
runs=${2:-15}

scripts/install-deps.sh --bench
scripts/build.sh "$build_dir" >/dev/null
bin=$build_dir/bin
out=$build_dir/bench-render
rm -rf "$out"
mkdir -p "$out"
"$bin/q9render-map" "$bin" "$out"

# tmxrasterizer makes a QGuiApplication and so wants a platform and a private
# runtime folder; the other programs make none and ignore both.
mkdir -m 700 "$out/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$out/runtime
python3 bench/render.py "$bin" "$out" "$runs"
