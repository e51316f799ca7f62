#!/usr/bin/env bash
# Sets `filever show -r` against plain tools over a tree of many small files
# in the page cache, the work the command does for scripts:
#   - the tree: 10,000 files (TREE_BENCH_FILES) of 256 bytes to 16 KiB, a
#     tenth of them signed (NE and LX modules whose description is a
#     signature, and plain files with an "@#VENDOR:1.2#@ description" text
#     among their bytes), the rest random bytes and lines of words without
#     "@#"; written by bench/make_tree.py;
#   - timed over it: filever show -r with one process (-j 1) and with its
#     default workers, filever show -r --all (every text of every file, as
#     what lists them), grep -r -l -F -a '@#', and, where it is installed (on
#     PATH or in Debian's cssc package), what over every file that find
#     lists (what does not walk trees itself, so the walk is find's);
#   - the system calls of filever show -r -j 1 and of grep over the tree
#     (strace -c -f): calls per file and the most frequent calls;
#   - the default workers and grep again, both pinned to two processors
#     (taskset -c 0,1), and how many worker threads filever started each
#     time;
#   - printed: the times, the ratios filever / grep and filever / what, and
#     each goal with met or missed.
# Every command is timed the same way, best of TREE_BENCH_RUNS (default 5)
# runs after one run that warms the cache, process start included. The
# script measures and reports: a missed goal is printed, never an error. It
# exits non-zero only for a bad argument, or when filever or python3 (which
# writes the tree) is missing; a missing strace, taskset or what leaves its
# figures out.
# Usage: bench/compare_tree.sh [BUILD_DIR]   (default build/release)
# The modules are written by the tests' make_module: FILEVER_MAKE_MODULE, or
# BUILD_DIR/tests/make_module, or that of build/test or build/hardened; with
# none of them, every signed file is a plain file. The tree goes in a
# temporary directory under TMPDIR (default /tmp), about 70 MiB.
set -euo pipefail

if (($# > 1)) || [[ ${1:-} == -* ]]; then
    echo "usage: bench/compare_tree.sh [BUILD_DIR]   (default build/release)" >&2
    exit 2
fi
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

tmp=$(mktemp -d -t tree_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/tree

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

# syscall_summary OUT CMD ARGS...: strace -c -f of the command, its table in OUT.
syscall_summary() {
    local out=$1
    shift
    strace -c -f -S calls -o "$out" "$@" >/dev/null 2>&1 || true
}

# total_calls SUMMARY: the number of system calls in the table.
total_calls() { awk '$NF == "total" { print $4 }' "$1"; }

# top_calls SUMMARY COUNT: the COUNT most frequent calls, with their errors.
top_calls() {
    awk -v n="$2" -v files="$files" '
        $1 ~ /^[0-9.]+$/ && $NF != "total" && shown < n {
            printf "    %-18s %9d  %6.2f per file%s\n", $NF, $4, $4 / files, (NF == 6 ? "  " $5 " errors" : "")
            shown++
        }' "$1"
}

# workers CMD ARGS...: the threads the command starts.
workers() {
    strace -f -qq -e trace=clone,clone3 -o "$tmp/clones" "$@" >/dev/null 2>&1 || true
    grep -E 'clone3?\(' "$tmp/clones" | grep CLONE_THREAD | grep -cE '= [0-9]+$' || true
}

print_machine

echo "filever: $filever"
find_make_module "$build_dir"
python3 "$here/make_tree.py" --files "$files" "${module_args[@]}" "$tree"

t_seq=$(best_of --warm --quiet "$tmp/seq" "$filever" show -r -j 1 "$tree")
t_par=$(best_of --warm --quiet "$tmp/par" "$filever" show -r "$tree")
t_all=$(best_of --warm --quiet "$tmp/all" "$filever" show -r --all "$tree")
t_grep=$(best_of --warm --quiet "$tmp/grep" grep -r -l -F -a '@#' "$tree")
find_what
t_what=''
if [[ -n $what_cmd ]]; then
    # xargs gives 123 when what says 1 for some of its runs: no match there.
    what_tree() { find "$1" -type f -print0 | xargs -0 "$what_cmd" || (($? == 123)); }
    t_what=$(best_of --warm --quiet /dev/null what_tree "$tree")
fi
have_strace=0
command -v strace >/dev/null && have_strace=1
have_taskset=0
taskset -c 0,1 true 2>/dev/null && have_taskset=1

n_par=default
if ((have_strace)); then
    n_par=$(workers "$filever" show -r "$tree")
    syscall_summary "$tmp/sys_seq" "$filever" show -r -j 1 "$tree"
    syscall_summary "$tmp/sys_grep" grep -r -l -F -a '@#' "$tree"
fi
if ((have_taskset)); then
    t_par2=$(best_of --warm --quiet /dev/null taskset -c 0,1 "$filever" show -r "$tree")
    t_grep2=$(best_of --warm --quiet /dev/null taskset -c 0,1 grep -r -l -F -a '@#' "$tree")
    n_par2=default
    ((have_strace)) && n_par2=$(workers taskset -c 0,1 "$filever" show -r "$tree")
fi

echo
echo "$files files, best of $runs runs, files in the page cache"
printf '%-44s %10s\n' "command" "seconds"
printf '%-44s %10s   %s files shown\n' "filever show -r -j 1" "$t_seq" "$(wc -l <"$tmp/seq")"
printf '%-44s %10s   %s workers\n' "filever show -r" "$t_par" "$n_par"
printf '%-44s %10s   %s texts shown\n' "filever show -r --all" "$t_all" "$(wc -l <"$tmp/all")"
printf '%-44s %10s   %s files listed\n' "grep -r -l -F -a '@#'" "$t_grep" "$(wc -l <"$tmp/grep")"
if [[ -n $t_what ]]; then
    printf '%-44s %10s\n' "find -type f | xargs what" "$t_what"
fi
if ((have_taskset)); then
    printf '%-44s %10s   %s workers\n' "taskset -c 0,1 filever show -r" "$t_par2" "$n_par2"
    printf '%-44s %10s\n' "taskset -c 0,1 grep -r -l -F -a '@#'" "$t_grep2"
fi
cmp -s "$tmp/seq" "$tmp/par" || echo "compare_tree: the outputs of -j 1 and of the workers differ" >&2
[[ -n $t_what ]] || missing what cssc "what over the tree"
((have_strace)) || missing strace strace "system calls and the number of workers"
((have_taskset)) || missing taskset util-linux "the run on two processors"

if ((have_strace)); then
    echo
    for run in seq grep; do
        if [[ $run == seq ]]; then name="filever show -r -j 1"; else name="grep -r -l -F -a '@#'"; fi
        echo "system calls of $name (strace -c -f): $(total_calls "$tmp/sys_$run") in all, the most frequent:"
        top_calls "$tmp/sys_$run" 6
    done
fi

echo
goal_header
goal_row "filever -j 1 / grep" "$(ratio "$t_seq" "$t_grep")" "<=" 1.1
goal_row "filever / grep" "$(ratio "$t_par" "$t_grep")" "<=" 1.0 "($n_par workers)"
if ((have_taskset)); then
    goal_row "on 2 CPUs: filever / grep" "$(ratio "$t_par2" "$t_grep2")" "<=" 1.0 "($n_par2 workers)"
fi
if ((have_strace)); then
    goal_row "calls per file, -j 1" "$(ratio "$(total_calls "$tmp/sys_seq")" "$files")" "<=" 6 \
        "(grep: $(ratio "$(total_calls "$tmp/sys_grep")" "$files"))"
fi
printf '%-30s %8s  %s\n' "filever --all / grep" "$(ratio "$t_all" "$t_grep")" "(no goal)"
if [[ -n $t_what ]]; then
    printf '%-30s %8s  %s\n' "filever -j 1 / what" "$(ratio "$t_seq" "$t_what")" "(no goal)"
    printf '%-30s %8s  %s\n' "filever / what" "$(ratio "$t_par" "$t_what")" "(no goal)"
    printf '%-30s %8s  %s\n' "filever --all / what" "$(ratio "$t_all" "$t_what")" "(no goal)"
fi
