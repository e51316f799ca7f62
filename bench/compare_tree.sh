#!/usr/bin/env bash
# Sets `filever show -r` against plain tools over a tree of many small files
# in the page cache, the work the command does for scripts:
#   - the tree: 10,000 files (TREE_BENCH_FILES) of 256 bytes to 16 KiB, a
#     tenth of them signed (NE and LX modules whose description is a
#     signature, and plain files with an "@#VENDOR:1.2#@ description" text
#     among their bytes), the rest random bytes and lines of words without
#     "@#"; written by bench/make_tree.py;
#   - timed over it: filever show -r with one process (-j 1) and with its
#     default workers, grep -r -l -F -a '@#', and, where it is installed (on
#     PATH or in Debian's cssc package), what over every file that find
#     lists (what does not walk trees itself, so the walk is find's);
#   - printed: the times and the ratios filever / grep and filever / what.
# Every command is timed the same way, best of TREE_BENCH_RUNS (default 5)
# runs after one run that warms the cache, process start included. The
# script measures and reports; it is no test and fails nothing.
# Usage: bench/compare_tree.sh [BUILD_DIR]   (default build/release)
# The modules are written by the tests' make_module: FILEVER_MAKE_MODULE, or
# BUILD_DIR/tests/make_module, or that of build/test or build/hardened; with
# none of them, every signed file is a plain file. The tree goes in a
# temporary directory under TMPDIR (default /tmp), about 70 MiB.
set -euo pipefail

build_dir=${1:-build/release}
files=${TREE_BENCH_FILES:-10000}
runs=${TREE_BENCH_RUNS:-5}
filever=$build_dir/filever/filever
here=$(dirname "$0")

if [[ ! -x $filever ]]; then
    echo "compare_tree: $filever not found; build the release preset first" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "compare_tree: python3 is needed to write the tree" >&2; exit 1; }

make_module=${FILEVER_MAKE_MODULE:-}
if [[ -z $make_module ]]; then
    for candidate in "$build_dir/tests/make_module" build/test/tests/make_module build/hardened/tests/make_module; do
        if [[ -x $candidate ]]; then make_module=$candidate; break; fi
    done
fi

tmp=$(mktemp -d -t tree_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/tree

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

module_args=()
if [[ -n $make_module ]]; then
    module_args=(--make-module "$make_module")
else
    echo "compare_tree: no make_module found (build the test preset); the signed files are all plain files"
fi
python3 "$here/make_tree.py" --files "$files" "${module_args[@]}" "$tree"

t_seq=$(best_of --warm --quiet "$tmp/seq" "$filever" show -r -j 1 "$tree")
t_par=$(best_of --warm --quiet "$tmp/par" "$filever" show -r "$tree")
t_grep=$(best_of --warm --quiet "$tmp/grep" grep -r -l -F -a '@#' "$tree")
find_what
t_what=''
if [[ -n $what_cmd ]]; then
    # xargs gives 123 when what says 1 for some of its runs: no match there.
    what_tree() { find "$1" -type f -print0 | xargs -0 "$what_cmd" || (($? == 123)); }
    t_what=$(best_of --warm --quiet /dev/null what_tree "$tree")
fi


workers=$(nproc 2>/dev/null || echo 1)
((workers > 8)) && workers=8
echo
echo "$files files, best of $runs runs, files in the page cache"
printf '%-40s %10s\n' "command" "seconds"
printf '%-40s %10s   %s files shown\n' "filever show -r -j 1" "$t_seq" "$(wc -l <"$tmp/seq")"
printf '%-40s %10s   (%s workers)\n' "filever show -r" "$t_par" "$workers"
printf '%-40s %10s   %s files listed\n' "grep -r -l -F -a '@#'" "$t_grep" "$(wc -l <"$tmp/grep")"
if [[ -n $t_what ]]; then
    printf '%-40s %10s\n' "find -type f | xargs what" "$t_what"
else
    printf '%-40s %10s\n' "find -type f | xargs what" "(not installed)"
fi
cmp -s "$tmp/seq" "$tmp/par" || echo "compare_tree: the outputs of -j 1 and of the workers differ" >&2

echo
printf '%-26s %7s\n' "ratio" "value"
printf '%-26s %7s\n' "filever -j 1 / grep" "$(ratio "$t_seq" "$t_grep")"
printf '%-26s %7s\n' "filever / grep" "$(ratio "$t_par" "$t_grep")"
if [[ -n $t_what ]]; then
    printf '%-26s %7s\n' "filever -j 1 / what" "$(ratio "$t_seq" "$t_what")"
    printf '%-26s %7s\n' "filever / what" "$(ratio "$t_par" "$t_what")"
fi
