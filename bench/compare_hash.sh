#!/usr/bin/env bash
# Sets `filever show --hash` and `filever diff` against the plain hashing
# tools, the work of comparing releases:
#   - the 10,000-file tree of bench/make_tree.py (HASH_BENCH_FILES), and one
#     large file (HASH_BENCH_MIB, default 1024 MiB, random bytes with a
#     signature near its start, so that the lookup alone would stop early);
#   - timed: filever show -r --hash -j 1, openssl dgst -sha256 and sha256sum
#     over the same files (for the tree, every file that find lists, through
#     xargs), filever diff of the tree against a copy with a few files
#     changed, and filever diff of two saved inventories of
#     HASH_BENCH_LINES (default 1,000,000) lines each;
#   - printed: the times, the load of the machine before and after them,
#     the ratios and each goal with met or missed. The two sides of the
#     ratio of diff to show run with the same workers (the default) on files
#     in the page cache; a loaded machine stretches the one with more work
#     the more, so the load goes with the figures.
# Every command is timed as bench/timing.sh times them, best of
# HASH_BENCH_RUNS (default 3) runs after one that warms the cache. The
# script measures and reports: a missed goal is printed, never an error.
# Usage: bench/compare_hash.sh [BUILD_DIR]   (default build/release)
# The files go in a temporary directory under TMPDIR (default /tmp): about
# 1.3 GiB with the default sizes.
set -euo pipefail

if (($# > 1)) || [[ ${1:-} == -* ]]; then
    echo "usage: bench/compare_hash.sh [BUILD_DIR]   (default build/release)" >&2
    exit 2
fi
build_dir=${1:-build/release}
files=${HASH_BENCH_FILES:-10000}
mib=${HASH_BENCH_MIB:-1024}
lines=${HASH_BENCH_LINES:-1000000}
runs=${HASH_BENCH_RUNS:-3}
filever=$build_dir/filever/filever
here=$(dirname "$0")

if [[ ! -x $filever ]]; then
    echo "compare_hash: $filever not found; build the release preset first" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "compare_hash: python3 is needed to write the tree" >&2; exit 1; }
command -v openssl >/dev/null || { echo "compare_hash: openssl is needed (Debian package openssl)" >&2; exit 1; }

tmp=$(mktemp -d -t hash_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=bench/timing.sh
source "$here/timing.sh"

print_machine
echo "filever: $filever"
find_make_module "$build_dir"
python3 "$here/make_tree.py" --files "$files" "${module_args[@]}" "$tmp/old" >/dev/null
cp -r "$tmp/old" "$tmp/new"
# A few changes on the new side: a file rebuilt, one removed, one added.
mapfile -t listed < <(find "$tmp/new" -type f | sort)
for f in "${listed[@]:0:3}"; do printf 'changed' >>"$f"; done
rm -f "${listed[-1]}"
printf '@#ACME:9.9#@ added\n' >"$tmp/new/added.bin"
python3 - "$tmp/big.bin" "$mib" <<'PY'
import os, sys
with open(sys.argv[1], "wb") as out:
    out.write(b"\0@#ACME:1.0#@ big file\0")
    chunk = os.urandom(1 << 20)
    for _ in range(int(sys.argv[2])):
        out.write(chunk)
PY

tree_openssl() { find "$1" -type f -print0 | xargs -0 openssl dgst -sha256; }
tree_sha256sum() { find "$1" -type f -print0 | xargs -0 sha256sum; }

load_before=$(print_load before)
t_tree=$(best_of --warm --quiet "$tmp/tree.out" "$filever" show -r --hash -j 1 "$tmp/old")
t_tree_ossl=$(best_of --warm --quiet /dev/null tree_openssl "$tmp/old")
t_tree_sum=$(best_of --warm --quiet /dev/null tree_sha256sum "$tmp/old")
t_big=$(best_of --warm --quiet /dev/null "$filever" show --hash -j 1 "$tmp/big.bin")
t_big_ossl=$(best_of --warm --quiet /dev/null openssl dgst -sha256 "$tmp/big.bin")
t_big_sum=$(best_of --warm --quiet /dev/null sha256sum "$tmp/big.bin")
t_show=$(best_of --warm --quiet /dev/null "$filever" show -r --hash "$tmp/old")
t_diff=$(best_of --warm --quiet "$tmp/diff.out" "$filever" diff "$tmp/old" "$tmp/new")

# Two inventories of many lines, one path in a hundred changed.
python3 - "$tmp/a.jsonl" "$tmp/b.jsonl" "$lines" <<'PY'
import sys
n = int(sys.argv[3])
line = ('{"path":"r/d%d/f%07d.bin","code":0,"errno":null,"errno_name":null,"kind":"signature","where":"bytes",'
        '"offset":1,"text":"@#ACME:1.%d#@ x","record":{"ulFormatLevel":0,"flFlags":0,"flags":[],"ulMajor":1,'
        '"ulMinor":%d,"ulBuild":0,"szVendor":"ACME","szDateTime":"","szBuildMachine":"","szASDFeatureID":"",'
        '"szLanguageCode":"","szCountryCode":"","szFixPakVersion":"","szFileVersion":"1.%d","szDescription":"x"},'
        '"error":null,"inside":"d%d/f%07d.bin","size":100,"sha256":"%064x"}\n')
# The lines in another order than the paths', as a walk of many roots gives.
order = [(i * 7919) % n for i in range(n)]
for name, bump in ((sys.argv[1], 0), (sys.argv[2], 1)):
    with open(name, "w") as out:
        for i in order:
            minor = 1 + (bump if i % 100 == 0 else 0)
            out.write(line % (i % 97, i, minor, minor, minor, i % 97, i, i))
PY
t_inv=$(best_of --quiet "$tmp/inv.out" "$filever" diff "$tmp/a.jsonl" "$tmp/b.jsonl")

load_after=$(print_load after)

echo
echo "best of $runs runs, files in the page cache"
echo "$load_before"
echo "$load_after"
printf '%-52s %10s\n' "command" "seconds"
printf '%-52s %10s   %s lines\n' "filever show -r --hash -j 1 (tree of $files)" "$t_tree" "$(wc -l <"$tmp/tree.out")"
printf '%-52s %10s\n' "find | xargs openssl dgst -sha256 (tree)" "$t_tree_ossl"
printf '%-52s %10s\n' "find | xargs sha256sum (tree)" "$t_tree_sum"
printf '%-52s %10s\n' "filever show --hash -j 1 ($mib MiB file)" "$t_big"
printf '%-52s %10s\n' "openssl dgst -sha256 ($mib MiB file)" "$t_big_ossl"
printf '%-52s %10s\n' "sha256sum ($mib MiB file)" "$t_big_sum"
printf '%-52s %10s\n' "filever show -r --hash (tree, default workers)" "$t_show"
printf '%-52s %10s   %s lines\n' "filever diff (two trees)" "$t_diff" "$(wc -l <"$tmp/diff.out")"
printf '%-52s %10s   %s lines\n' "filever diff (two inventories of $lines lines)" "$t_inv" "$(wc -l <"$tmp/inv.out")"

echo
goal_header
goal_row "tree: show --hash / openssl" "$(ratio "$t_tree" "$t_tree_ossl")" "<=" 1.1
goal_row "tree: show --hash / sha256sum" "$(ratio "$t_tree" "$t_tree_sum")" "<" 1.0
goal_row "file: show --hash / openssl" "$(ratio "$t_big" "$t_big_ossl")" "<=" 1.1
goal_row "file: show --hash / sha256sum" "$(ratio "$t_big" "$t_big_sum")" "<" 1.0
goal_row "diff of trees / show --hash" "$(ratio "$t_diff" "$t_show")" "<=" 2.2
goal_row "diff of inventories, seconds" "$t_inv" "<" 10
