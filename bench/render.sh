#!/bin/bash
# SPDX-License-Identifier: MIT
# The render benchmark: q9layout-render of the layout that uses every code,
# side by side in one hyperfine run with the floor (the same 4096 tiles
# composed with QImage and saved by Qt's PNG writer) and Tiled's tmxrasterizer
# on the equivalent 64 × 64 map of 24 × 24 tiles, made from the same pictures.
# Prints median times and file sizes against the targets: render at most half
# of tmxrasterizer's time, its PNG at most 1.5 times as large. A missed target
# is printed as MISS; it does not fail. Then the PNG encoder alone, ours
# against libspng (below).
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
# hyperfine splits each command into words as a shell would, so every path in
# one is quoted for it: a build folder may have blanks in its name.
q() { printf '%q' "$1"; }
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-csv "$out/times.csv" \
    -n render "$(q "$bin/q9layout-render") $(q "$out/every.bin") -o $(q "$out/render.png")" \
    -n floor "$(q "$bin/q9render-floor") $(q "$out/every.bin") $(q "$bin") $(q "$out/floor.png")" \
    -n tmxrasterizer "tmxrasterizer $(q "$out/map.tmx") $(q "$out/tmxrasterizer.png")" \
    >"$out/hyperfine.txt"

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

# The encoder: ours against libspng, on the same raster of the same layout
# (q9render-encoder), one process a run as a user runs render, at scales 1, 4
# and 8; then a batch of 1000 layouts at scale 1, $(nproc) at a time with
# xargs -P, as a script renders a folder. "ours" takes render's own thread
# count (sized to the work); "ours on every processor" is what render
# took before. Times are medians; user and system are the CPU time of all
# the processes of a run, in ms.
enc=$bin/q9render-encoder
procs=$(nproc)
encoders=(ours spng-none spng-up)
rows=()
for scale in 1 4 8; do
    for encoder in "${encoders[@]}"; do
        rows+=(-n "$encoder x$scale" "$enc $encoder $scale 0 $out/every.bin $bin $out/enc-$encoder-$scale.png")
    done
done
hyperfine -N --style basic --warmup 2 --runs "$((runs < 10 ? runs : 10))" --export-csv "$out/encoders.csv" \
    "${rows[@]}" >"$out/hyperfine-encoders.txt"

mkdir -p "$out/batch"
python3 -c '
import random, sys
rng = random.Random(17)
for i in range(1000):
    with open("%s/l%04d.bin" % (sys.argv[1], i), "wb") as f:
        f.write(bytes(rng.randrange(0x4E) for _ in range(4096)))' "$out/batch"
batch() { echo "ls $out/batch/*.bin | xargs -P $procs -I{} $enc $1 1 $2 {} $bin {}.png"; }
hyperfine --style basic --warmup 1 --runs 3 --export-csv "$out/batch.csv" \
    -n "ours" "$(batch ours 0)" \
    -n "ours on every processor" "$(batch ours "$procs")" \
    -n "spng-none" "$(batch spng-none 0)" \
    -n "spng-up" "$(batch spng-up 0)" >"$out/hyperfine-batch.txt"

# field CSV NAME COLUMN: median (4), user (5) or system (6), in ms.
field() { awk -F, -v name="$2" -v c="$3" '$1 == name { printf "%.0f", $c * 1000 }' "$out/$1.csv"; }
echo
echo "PNG encoder, the every-code layout, one process a run ($((runs < 10 ? runs : 10)) runs, median)"
printf '%-12s %6s %10s %10s %10s %12s %s\n' encoder scale "time ms" "user ms" "sys ms" "PNG bytes" "same pixels as ours"
for scale in 1 4 8; do
    for encoder in "${encoders[@]}"; do
        name="$encoder x$scale"
        png=$out/enc-$encoder-$scale.png
        # A picture at scale 8 decodes to 600 MB: checked up to scale 4.
        same=-
        [ "$scale" -le 4 ] && same=$("$bin/q9render-map" --same "$png" "$out/enc-ours-$scale.png")
        printf '%-12s %6s %10s %10s %10s %12s %s\n' "$encoder" "$scale" "$(field encoders "$name" 4)" \
            "$(field encoders "$name" 5)" "$(field encoders "$name" 6)" "$(stat -c %s "$png")" "$same"
    done
done
echo
echo "a batch of 1000 layouts at scale 1, xargs -P $procs (3 runs, median)"
printf '%-30s %10s %10s %10s\n' encoder "time ms" "user ms" "sys ms"
for name in "ours" "ours on every processor" spng-none spng-up; do
    printf '%-30s %10s %10s %10s\n' "$name" "$(field batch "$name" 4)" "$(field batch "$name" 5)" \
        "$(field batch "$name" 6)"
done
# The rule: ours stays only while it is at least twice as fast as the faster
# libspng where a user feels it, at scale 8 or in the batch.
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }
s8=$(best "$(field encoders "spng-none x8" 4)" "$(field encoders "spng-up x8" 4)")
sb=$(best "$(field batch spng-none 4)" "$(field batch spng-up 4)")
r8=$(awk -v a="$s8" -v b="$(field encoders "ours x8" 4)" 'BEGIN { printf "%.1f", a / b }')
rb=$(awk -v a="$sb" -v b="$(field batch ours 4)" 'BEGIN { printf "%.1f", a / b }')
echo "ours against the faster libspng: ${r8} times as fast at scale 8, ${rb} times in the batch"
awk -v a="$r8" -v b="$rb" 'BEGIN { print (a >= 2 || b >= 2 ? "keep ours: at least twice as fast in one of them" : "MISS: ours is not twice as fast; switch to libspng") }'
