#!/bin/bash
# SPDX-License-Identifier: MIT
# q9layout from start to exit, one process per command as git's textconv and
# scripts start it: text, diff and stats of the layout that holds every code,
# timed with hyperfine, against the floor of starting a program that does
# nothing. Prints one table; a missed target is printed as MISS, it does not
# fail.
#
#   bench/q9layout.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR defaults to $BUILD_DIR, else build; it must hold a build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
runs=${2:-300}
q9layout=$(realpath "$build_dir/bin/q9layout")
target_ms=5

work=$(mktemp -d /tmp/q9layout-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Tile i holds code i mod 256; the second layout holds code i + 1 mod 256, so
# that diff prints a line for every one of the 4096 tiles.
escapes=$(for code in $(seq 0 255); do printf '\\%03o' "$code"; done)
for _ in $(seq 16); do printf "$escapes"; done >"$work/every.bin"
tr '\000-\377' '\001-\377\000' <"$work/every.bin" >"$work/next.bin"
[ "$(stat -c %s "$work/every.bin")" = 4096 ] || { echo "could not make the layout" >&2; exit 1; }

# Each command once, to see that it does its job: diff ends with 1, as it
# finds the layouts different, which hyperfine must then take as no failure.
check() {
    local expected=$1 status=0
    shift
    "$q9layout" "$@" >/dev/null || status=$?
    [ "$status" = "$expected" ] ||
        { echo "q9layout $* ended with $status, expected $expected" >&2; exit 1; }
}
check 0 text "$work/every.bin"
check 1 diff "$work/every.bin" "$work/next.bin"
check 0 stats "$work/every.bin"

# The programs get no shell around them (-N), and their output goes nowhere.
# hyperfine splits each command into words as a shell would, so every path in
# one is quoted for it: a build folder may have blanks in its name.
q() { printf '%q' "$1"; }
hyperfine -N -i --style none --warmup 20 --runs "$runs" --export-csv "$work/times.csv" \
    --command-name floor /usr/bin/true \
    --command-name text "$(q "$q9layout") text $(q "$work/every.bin")" \
    --command-name diff "$(q "$q9layout") diff $(q "$work/every.bin") $(q "$work/next.bin")" \
    --command-name stats "$(q "$q9layout") stats $(q "$work/every.bin")" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }

# command,mean,stddev,median,user,system,min,max, in seconds.
median_ms() { awk -F, -v name="$1" '$1 == name { printf "%.2f", $4 * 1000 }' "$work/times.csv"; }
verdict() { awk -v v="$1" -v t="$target_ms" 'BEGIN { print (v <= t ? "PASS" : "MISS") }'; }

echo "q9layout start to exit: median of $runs runs each (hyperfine -N), target <= $target_ms ms"
printf '  %-52s %9s  %s\n' "what" "median" "target"
printf '  %-52s %6s ms\n' "floor: /usr/bin/true, a program that does nothing" "$(median_ms floor)"
for row in "text|text of the layout with every code" \
           "diff|diff of two layouts differing in every tile" \
           "stats|stats of the layout with every code"; do
    name=${row%%|*}
    value=$(median_ms "$name")
    printf '  %-52s %6s ms  %s\n' "q9layout ${row#*|}" "$value" "$(verdict "$value")"
done
