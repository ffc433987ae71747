#!/bin/bash
# SPDX-License-Identifier: MIT
# run-long.sh [SECONDS] [TARGET...]: builds the fuzz targets (into build-fuzz/,
# or $Q9_FUZZ_BUILD) and runs each for SECONDS (600 unless given), all at
# once, one process each. What they find stays in build-fuzz/fuzz/corpus/
# for the next run; crashes go to build-fuzz/fuzz/artifacts/, logs to
# build-fuzz/fuzz/logs/. At the end one line per target: its executions, its
# coverage (libFuzzer's cov and ft) and the crashes it found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
build=${Q9_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ9_FUZZ=ON >/dev/null
cmake --build "$build" -j"${Q9_FUZZ_JOBS:-6}" >/dev/null
mkdir -p "$build/fuzz/corpus" "$build/fuzz/artifacts" "$build/fuzz/logs"

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    for file in "$build"/fuzz/targets/*; do
        targets+=("$(basename "$file")")
    done
fi

pids=()
for name in "${targets[@]}"; do
    list=$build/fuzz/targets/$name
    [ -f "$list" ] || { echo "no fuzz target $name" >&2; exit 2; }
    mapfile -t lines <"$list"
    program=${lines[0]}
    seeds=("${lines[@]:1}")
    corpus=$build/fuzz/corpus/$name
    mkdir -p "$corpus"
    "$program" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/artifacts/$name-" "$corpus" "${seeds[@]}" \
        >"$build/fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
    echo "$name: pid $!, ${seconds} s, log $build/fuzz/logs/$name.log"
done

status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done

for name in "${targets[@]}"; do
    log=$build/fuzz/logs/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    crashes=$(find "$build/fuzz/artifacts" -name "$name-*" | wc -l)
    echo "$name: ${runs:-?} executions, ${coverage:-no coverage line}, corpus $(find "$build/fuzz/corpus/$name" -type f | wc -l) files, $crashes crash files"
done
exit "$status"
