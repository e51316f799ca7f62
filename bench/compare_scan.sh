#!/usr/bin/env bash
# Sets the file content scanner (scan_bench scan) against plain tools on files
# in the page cache:
#   - a large random file with no "@#" (1 GiB; SCAN_BENCH_BIG), which every
#     tool must read to the end: the scanner against cat, grep -F and, where it
#     is installed (on PATH or in Debian's cssc package), what; and the
#     scanner's 32 KiB reads alone, the floor that its read size sets;
#   - a flood file of "@#A:" against a random file of the same size (64 MiB;
#     SCAN_BENCH_SMALL): the cost of a signature start every four bytes;
#   - the scanner's peak resident set on the small and the large file, which
#     should not grow with the file.
# Every command is timed the same way, best of SCAN_BENCH_RUNS (default 5)
# runs, process start included. The goals are printed beside the ratios; a
# missed goal is reported, never an error.
# Usage: bench/compare_scan.sh [BUILD_DIR]   (default build/release)
# The files go in a temporary directory under TMPDIR (default /tmp).
set -euo pipefail

build_dir=${1:-build/release}
big=${SCAN_BENCH_BIG:-1G}
small=${SCAN_BENCH_SMALL:-64M}
runs=${SCAN_BENCH_RUNS:-5}
scanner=$build_dir/bench/scan_bench

if [[ ! -x $scanner ]]; then
    echo "compare_scan: $scanner not found; build the release preset first" >&2
    exit 1
fi

# SIZE with an optional K/M/G suffix (powers of 1024) to bytes.
to_bytes() {
    local n=${1%[kKmMgG]}
    [[ $n =~ ^[0-9]+$ ]] || { echo "compare_scan: bad size '$1'" >&2; return 1; }
    case $1 in
        *[kK]) echo $((n << 10)) ;;
        *[mM]) echo $((n << 20)) ;;
        *[gG]) echo $((n << 30)) ;;
        *) echo "$n" ;;
    esac
}
big_bytes=$(to_bytes "$big")
small_bytes=$(to_bytes "$small")

tmp=$(mktemp -d -t scan_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

need_kib=$(((big_bytes + 2 * small_bytes) / 1024 + 1024))
free_kib=$(df -Pk "$tmp" | awk 'NR == 2 { print $4 }')
if ((free_kib < need_kib)); then
    echo "compare_scan: $tmp has $((free_kib / 1024)) MiB free, the files need $((need_kib / 1024)) MiB;" \
        "set TMPDIR to a larger place or SCAN_BENCH_BIG to a smaller size" >&2
    exit 1
fi

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

# field NAME: the value of NAME=... in the scanner's last output line.
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" "$tmp/out"; }

echo "making files in $tmp: $big random, $small random, $small flood"
"$scanner" random "$tmp/big" "$big"
"$scanner" random "$tmp/plain" "$small"
"$scanner" flood "$tmp/flood" "$small"
cat "$tmp/big" "$tmp/plain" "$tmp/flood" >/dev/null

t_scan=$(best_of "$tmp/out" "$scanner" scan "$tmp/big" 0 1)
found_big=$(field found)
rss_big=$(field maxrss_kib)
t_read=$(best_of /dev/null "$scanner" read "$tmp/big" 1)
t_cat=$(best_of /dev/null cat "$tmp/big")
t_grep=$(best_of /dev/null grep -c -F -a '@#' "$tmp/big")
find_what
t_what=''
if [[ -n $what_cmd ]]; then
    t_what=$(best_of /dev/null "$what_cmd" "$tmp/big")
fi
t_plain=$(best_of "$tmp/out" "$scanner" scan "$tmp/plain" 0 1)
rss_small=$(field maxrss_kib)
t_flood=$(best_of "$tmp/out" "$scanner" scan "$tmp/flood" 0 1)
found_flood=$(field found)

# verdict VALUE OP LIMIT: "met" or "missed".
verdict() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = (op == "<=" ? v <= l : v < l); print (ok ? "met" : "missed") }'; }

echo
echo "best of $runs runs, files in the page cache"
printf '%-34s %10s\n' "command" "seconds"
printf '%-34s %10s   found=%s\n' "scanner, $big random" "$t_scan" "$found_big"
printf '%-34s %10s\n' "32 KiB reads only, $big random" "$t_read"
printf '%-34s %10s\n' "cat, $big random" "$t_cat"
printf '%-34s %10s\n' "grep -c -F -a '@#', $big random" "$t_grep"
if [[ -n $t_what ]]; then
    printf '%-34s %10s\n' "what, $big random" "$t_what"
else
    printf '%-34s %10s\n' "what, $big random" "(not installed)"
fi
printf '%-34s %10s   found=%s\n' "scanner, $small flood" "$t_flood" "$found_flood"
printf '%-34s %10s\n' "scanner, $small random" "$t_plain"

echo
printf '%-16s %7s  %-8s %s\n' "ratio" "value" "goal" "result"
row() {  # row NAME A B OP LIMIT
    local r
    r=$(ratio "$2" "$3")
    printf '%-16s %7s  %-8s %s\n' "$1" "$r" "$4 $5" "$(verdict "$r" "$4" "$5")"
}
row "scanner/cat" "$t_scan" "$t_cat" "<=" 1.15
printf '%-16s %7s  %s\n' "reads only/cat" "$(ratio "$t_read" "$t_cat")" "(the floor that 32 KiB reads set)"
row "scanner/grep" "$t_scan" "$t_grep" "<" 1
if [[ -n $t_what ]]; then
    row "scanner/what" "$t_scan" "$t_what" "<" 1
fi
row "flood/plain" "$t_flood" "$t_plain" "<=" 2

echo
echo "scanner peak RSS: $rss_small KiB on $small, $rss_big KiB on $big"
