#!/usr/bin/env bash
# Sets the library's stream lookups, as an archive's member is looked up,
# against its file lookups on the same bytes (BUILD_DIR/bench/stream_benchmark):
#   - a large file: 256 MiB (STREAM_BENCH_LARGE) of random bytes without
#     "@#", written by BUILD_DIR/bench/scan_bench random, which each lookup
#     reads to its end;
#   - many small files: the tree of bench/make_tree.py, 10,000 files
#     (STREAM_BENCH_FILES), as bench/compare_tree.sh writes it;
#   - for each, the first signature (FileVerGetVersionStringFromFileCtx
#     against FileVerGetVersionStringFromStreamCtx) and every text
#     (FileVerEnumVersionStringsCtx against
#     FileVerEnumVersionStringsFromStreamCtx), the files in the page cache
#     and the streams fed from memory;
#   - printed: the time of one pass and the bytes per second of each, the
#     texts found by each (which should agree), and the goal that a stream
#     costs no more per byte than a file, with met or missed.
# Each figure is the best of STREAM_BENCH_RUNS (default 5) repetitions of
# Google Benchmark's own timing loop. The script measures and reports: a
# missed goal is printed, never an error. It exits non-zero only for a bad
# argument, or when stream_benchmark (built when Google Benchmark is
# installed), scan_bench or python3 (which writes the tree) is missing.
# Usage: bench/compare_stream.sh [BUILD_DIR]   (default build/release)
# The modules of the tree are written by the tests' make_module, found as
# bench/compare_tree.sh finds it. The files go in a temporary directory under
# TMPDIR (default /tmp), about 330 MiB.
set -euo pipefail

if (($# > 1)) || [[ ${1:-} == -* ]]; then
    echo "usage: bench/compare_stream.sh [BUILD_DIR]   (default build/release)" >&2
    exit 2
fi
build_dir=${1:-build/release}
large=${STREAM_BENCH_LARGE:-256M}
files=${STREAM_BENCH_FILES:-10000}
runs=${STREAM_BENCH_RUNS:-5}
program=$build_dir/bench/stream_benchmark
scan_bench=$build_dir/bench/scan_bench
here=$(dirname "$0")

for tool in "$program" "$scan_bench"; do
    if [[ ! -x $tool ]]; then
        echo "compare_stream: $tool not found; build the release preset (with libbenchmark-dev) first" >&2
        exit 1
    fi
done
command -v python3 >/dev/null || { echo "compare_stream: python3 is needed to write the tree" >&2; exit 1; }

# shellcheck source=bench/timing.sh
source "$here/timing.sh"

tmp=$(mktemp -d -t stream_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

print_machine
echo "stream_benchmark: $program"
find_make_module "$build_dir"
"$scan_bench" random "$tmp/large" "$large"
python3 "$here/make_tree.py" --files "$files" "${module_args[@]}" "$tmp/tree"
find "$tmp" -type f -exec cat {} + >/dev/null

"$program" --large "$tmp/large" --tree "$tmp/tree" --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$tmp/csv" 2>"$tmp/log" || {
    echo "compare_stream: $program failed: $(tail -n 1 "$tmp/log")" >&2
    exit 1
}

# The best repetition of each benchmark: NAME MILLISECONDS MIB_PER_SECOND
# FOUND, the name without Google Benchmark's suffixes.
declare -A ms mibps found
while read -r name t rate n; do
    ms[$name]=$t
    mibps[$name]=$rate
    found[$name]=$n
done < <(awk -F, '
    NR == 1 { gsub(/"/, ""); for (i = 1; i <= NF; i++) col[$i] = i; next }
    {
        name = $1
        gsub(/"/, "", name)
        if (name !~ /_min$/) next
        sub(/\/real_time_min$/, "", name)
        sub(/_min$/, "", name)
        t = $col["real_time"]
        printf "%s %s %.0f %s\n", name, t, (t > 0 ? $col["bytes"] / 1048576 / (t / 1000) : 0), $col["found"]
    }' "$tmp/csv")

echo
echo "best of $runs repetitions; files in the page cache, streams fed from memory"
printf '%-28s %11s %11s %10s %10s %7s %7s\n' "lookup" "file ms" "stream ms" "file MiB/s" "strm MiB/s" \
    "found f" "found s"
for set in large tree; do
    for op in get enum; do
        f=$op/file/$set s=$op/stream/$set
        printf '%-28s %11.3f %11.3f %10s %10s %7s %7s\n' "$op, $set" "${ms[$f]:-0}" "${ms[$s]:-0}" \
            "${mibps[$f]:--}" "${mibps[$s]:--}" "${found[$f]:--}" "${found[$s]:--}"
    done
done
echo "(large: $large of random bytes without \"@#\"; tree: $files files of bench/make_tree.py;" \
    "found: lookups that found a text, or texts handed over; the goals: stream ms / file ms on the" \
    "same bytes)"

echo
goal_header
for set in large tree; do
    for op in get enum; do
        goal_row "stream/file, $op $set" "$(ratio "${ms[$op/stream/$set]:-0}" "${ms[$op/file/$set]:-0}")" \
            "<=" 1.0
    done
done
