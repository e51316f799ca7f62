#!/usr/bin/env bash
# Sets `filever show --archives` on a ZIP against the way round it: unpacking
# the ZIP and looking at the files with `filever show -r`.
#   - the tree: 1,000 files (ARCHIVE_BENCH_FILES) written by
#     bench/make_tree.py, as for bench/compare_tree.sh, and a ZIP of it made
#     by bsdtar, every file deflated, the members named from the tree's top
#     (d00/e00/..., no "./" in front);
#   - timed: filever show --archives ZIP with one worker (-j 1) and with its
#     default workers (a single archive is one work item, so the workers
#     have nothing to share out); and bsdtar -xf ZIP -C DIR followed by
#     filever show -r DIR, timed together as one run and each alone, DIR
#     being removed and made anew, untimed, before every run;
#   - checked: that both ways show the same number of texts, the same texts
#     after the path column, and the same paths (ZIP:MEMBER against
#     DIR/MEMBER);
#   - printed: the times, the ratio --archives / (bsdtar -xf + show -r), and
#     the goal with met or missed.
# Every command is timed the same way, best of ARCHIVE_BENCH_RUNS (default 5)
# runs after one run that warms the cache, process start included. The
# script measures and reports: a missed goal or a difference in the texts is
# printed, never an error. It exits non-zero only for a bad argument, or
# when filever (with show --archives), python3 (which writes the tree) or
# bsdtar (which makes and unpacks the ZIP) is missing.
# Usage: bench/compare_archive.sh [BUILD_DIR]   (default build/release)
# The modules are written by the tests' make_module, found as
# bench/compare_tree.sh finds it. The tree, the ZIP and the unpacked copy go
# in a temporary directory under TMPDIR (default /tmp), about 16 MiB.
set -euo pipefail

if (($# > 1)) || [[ ${1:-} == -* ]]; then
    echo "usage: bench/compare_archive.sh [BUILD_DIR]   (default build/release)" >&2
    exit 2
fi
build_dir=${1:-build/release}
files=${ARCHIVE_BENCH_FILES:-1000}
runs=${ARCHIVE_BENCH_RUNS:-5}
filever=$build_dir/filever/filever
here=$(dirname "$0")

if [[ ! -x $filever ]]; then
    echo "compare_archive: $filever not found; build the release preset first" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "compare_archive: python3 is needed to write the tree" >&2; exit 1; }
command -v bsdtar >/dev/null || {
    echo "compare_archive: bsdtar is needed to make and unpack the ZIP (Debian package libarchive-tools)" >&2
    exit 1
}

# shellcheck source=bench/timing.sh
source "$here/timing.sh"

tmp=$(mktemp -d -t archive_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/tree
zip=$tmp/tree.zip
unpacked=$tmp/unpacked

# fresh_dir: an empty DIR to unpack into, for each run.
fresh_dir() { rm -rf "$unpacked" && mkdir "$unpacked"; }

# unpack: the ZIP into DIR. bsdtar's status 1 is a failure, not "no match".
unpack() { bsdtar -xf "$zip" -C "$unpacked" || return 2; }

# unpack_and_show: the way round --archives, as a script would take it.
unpack_and_show() { unpack && "$filever" show -r "$unpacked"; }

# texts FILE: each line of a show listing from its KIND on, sorted.
texts() { cut -f 2- "$1" | LC_ALL=C sort; }

# paths FILE PREFIX: the path column of each line with PREFIX taken off the
# front (a line without it is kept whole, so that it shows as a difference),
# sorted.
paths() {
    awk -F '\t' -v p="$2" '{ print (index($1, p) == 1 ? substr($1, length(p) + 1) : $1) }' "$1" | LC_ALL=C sort
}

# same WHAT A B [LEGEND]: says whether the listings A and B are the same,
# and shows the first lines where they are not.
same() {
    if cmp -s "$2" "$3"; then
        echo "$1: the same"
    else
        echo "$1: DIFFERENT; the first differences (${4:-< --archives, > unpacked}):"
        diff "$2" "$3" | grep '^[<>]' | head -n 4 | sed 's/^/    /' || true
    fi
}

print_machine
echo "filever: $filever"
find_make_module "$build_dir"
python3 "$here/make_tree.py" --files "$files" "${module_args[@]}" "$tree"
top=()
for entry in "$tree"/*; do top+=("${entry#"$tree"/}"); done
bsdtar --format zip --options zip:compression=deflate -cf "$zip" -C "$tree" "${top[@]}"
members=$(bsdtar -tf "$zip" | wc -l)
echo "ZIP made by bsdtar, deflate: $members members (directories too)," \
    "$(du -sk "$tree" | cut -f 1) KiB of files in $(($(stat -c %s "$zip") / 1024)) KiB"

rc=0
"$filever" show --archives "$zip" >/dev/null 2>"$tmp/probe" || rc=$?
if ((rc > 1)); then
    echo "compare_archive: $filever show --archives exited with $rc: $(head -n 1 "$tmp/probe")" >&2
    exit 1
fi

t_seq=$(best_of --warm --quiet "$tmp/seq" "$filever" show --archives -j 1 "$zip")
t_par=$(best_of --warm --quiet "$tmp/par" "$filever" show --archives "$zip")
t_both=$(best_of --warm --quiet --before fresh_dir "$tmp/both" unpack_and_show)
t_unpack=$(best_of --warm --quiet --before fresh_dir /dev/null unpack)
t_show=$(best_of --warm --quiet "$tmp/show" "$filever" show -r "$unpacked")

echo
echo "$files files in a ZIP, best of $runs runs, the ZIP in the page cache"
printf '%-44s %10s\n' "command" "seconds"
printf '%-44s %10s   %s texts shown\n' "filever show --archives -j 1 ZIP" "$t_seq" "$(wc -l <"$tmp/seq")"
printf '%-44s %10s   %s\n' "filever show --archives ZIP" "$t_par" "(one archive: one work item)"
printf '%-44s %10s   %s texts shown\n' "bsdtar -xf ZIP -C DIR + filever show -r DIR" "$t_both" "$(wc -l <"$tmp/both")"
printf '%-44s %10s   %s\n' "  bsdtar -xf ZIP -C DIR alone" "$t_unpack" "(into an empty DIR)"
printf '%-44s %10s   %s\n' "  filever show -r DIR alone" "$t_show" \
    "(the two alone: $(awk -v a="$t_unpack" -v b="$t_show" 'BEGIN { printf "%.6f", a + b }'))"

echo
n_archive=$(wc -l <"$tmp/par")
n_unpacked=$(wc -l <"$tmp/both")
if ((n_archive == n_unpacked)); then
    echo "number of texts: the same, $n_archive"
else
    echo "number of texts: DIFFERENT, $n_archive from --archives, $n_unpacked from show -r"
fi
texts "$tmp/par" >"$tmp/par.texts"
texts "$tmp/both" >"$tmp/both.texts"
same "texts after the path column" "$tmp/par.texts" "$tmp/both.texts"
paths "$tmp/par" "$zip:" >"$tmp/par.paths"
paths "$tmp/both" "$unpacked/" >"$tmp/both.paths"
same "paths, ZIP:MEMBER against DIR/MEMBER" "$tmp/par.paths" "$tmp/both.paths"
same "--archives, -j 1 against the default workers" "$tmp/seq" "$tmp/par" "< -j 1, > default"

echo
echo "goal: filever show --archives faster than bsdtar -xf plus filever show -r"
goal_header
goal_row "--archives / unpack + -r" "$(ratio "$t_par" "$t_both")" "<" 1
printf '%-30s %8s  %s\n' "--archives -j 1 / unpack + -r" "$(ratio "$t_seq" "$t_both")" "(no goal)"
