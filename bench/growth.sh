#!/bin/sh
# The main figures at several sizes: each benchmark run with BENCH_ROWS at 10 000, 50 000 and
# 200 000 rows (GROWTH_SIZES to choose others), then each ratio line with its ratio at every size
# side by side, so that a cost growing faster than the data shows as a ratio that climbs.
#
#     bench/growth.sh [build folder] [benchmark ...]     e.g. bench/growth.sh build bench_office
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${GROWTH_SIZES:-10000 50000 200000}
benchmarks=${*:-bench_workingcopy bench_recordfilter bench_engine bench_datagrid bench_registerpage \
bench_streamentry bench_office bench_reports bench_referencesort bench_instrumentcount}
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
export QT_QPA_PLATFORM=offscreen

for benchmark in $benchmarks; do
    program="$build/bin/$benchmark"
    [ -x "$program" ] || { echo "$program: not built" >&2; exit 1; }
    for size in $sizes; do
        echo "== $benchmark at $size rows (load $(cut -d' ' -f1-3 /proc/loadavg))"
        BENCH_ROWS=$size "$program" | tee "$output/$benchmark.$size"
    done
done

echo
echo "== ratios by size ($sizes rows)"
for benchmark in $benchmarks; do
    echo "$benchmark"
    # The n-th ratio line of each size side by side, under the label it has at the first size.
    for size in $sizes; do
        awk -F '  +' '/ratio +[0-9.]+/ { match($0, /ratio +[0-9.]+/); n = split(substr($0, RSTART, RLENGTH), r, / +/);
                                           print $1 "|" r[n] }' "$output/$benchmark.$size" > "$output/$benchmark.$size.ratios"
    done
    first=$(echo "$sizes" | cut -d' ' -f1)
    lines=$(wc -l < "$output/$benchmark.$first.ratios")
    line=1
    while [ "$line" -le "$lines" ]; do
        label=$(sed -n "${line}p" "$output/$benchmark.$first.ratios" | cut -d'|' -f1)
        row=$(printf '  %-44.44s' "$label")
        for size in $sizes; do
            row="$row $(printf '%8s' "$(sed -n "${line}p" "$output/$benchmark.$size.ratios" | cut -d'|' -f2)")"
        done
        echo "$row"
        line=$((line + 1))
    done
done
