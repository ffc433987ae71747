#!/bin/bash
# SPDX-License-Identifier: MIT
# The render benchmark: q9layout-render of the layout that uses every code,
# side by side in one hyperfine run with the floor (the same 4096 tiles
# composed with QImage and saved by Qt's PNG writer) and Tiled's tmxrasterizer
# on the equivalent 64 × 64 map of 24 × 24 tiles, made from the same pictures.
# Prints median times and file sizes against the targets: render at most half
# of tmxrasterizer's time, its PNG at most 1.5 times as large. A missed target
# is printed as MISS; it does not fail.
#
#   bench/render.sh [BUILD_DIR] [RUNS]     BUILD_DIR defaults to $BUILD_DIR, else build; RUNS to 20
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
runs=${2:-20}

scripts/install-deps.sh --bench
scripts/build.sh "$build_dir" >/dev/null
bin=$build_dir/bin
out=$build_dir/bench-render
rm -rf "$out"
mkdir -p "$out"
"$bin/q9render-map" "$bin" "$out"

# tmxrasterizer makes a QGuiApplication and so wants a platform; the other two
# make none and ignore the variable.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$out}
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-csv "$out/times.csv" \
    -n render "$bin/q9layout-render $out/every.bin -o $out/render.png" \
    -n floor "$bin/q9render-floor $out/every.bin $bin $out/floor.png" \
    -n tmxrasterizer "tmxrasterizer $out/map.tmx $out/tmxrasterizer.png" >"$out/hyperfine.txt"

median() { awk -F, -v name="$1" '$1 == name { printf "%.1f", $4 * 1000 }' "$out/times.csv"; }
size() { stat -c %s "$out/$1.png"; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "ok" : "MISS") }'; }

t_render=$(median render) t_floor=$(median floor) t_tmx=$(median tmxrasterizer)
s_render=$(size render) s_floor=$(size floor) s_tmx=$(size tmxrasterizer)
time_ratio=$(awk -v a="$t_render" -v b="$t_tmx" 'BEGIN { printf "%.2f", a / b }')
size_ratio=$(awk -v a="$s_render" -v b="$s_tmx" 'BEGIN { printf "%.2f", a / b }')

echo "render of the every-code layout, 1536 x 1536, $runs runs each (median)"
printf '%-16s %10s %12s\n' "" "time ms" "PNG bytes"
printf '%-16s %10s %12s\n' q9layout-render "$t_render" "$s_render"
printf '%-16s %10s %12s\n' "floor (QImage)" "$t_floor" "$s_floor"
printf '%-16s %10s %12s\n' tmxrasterizer "$t_tmx" "$s_tmx"
echo "time vs tmxrasterizer: $time_ratio (target <= 0.5) $(verdict "$time_ratio" 0.5)"
echo "size vs tmxrasterizer: $size_ratio (target <= 1.5) $(verdict "$size_ratio" 1.5)"
echo "same pixels as tmxrasterizer: $("$bin/q9render-map" --same "$out/render.png" "$out/tmxrasterizer.png")"
echo "same pixels as the floor: $("$bin/q9render-map" --same "$out/render.png" "$out/floor.png")"
