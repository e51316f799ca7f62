#!/usr/bin/env bash
# Sets the built sigview (BUILD_DIR/findsig/sigview FILE, the whole tool with
# its process start) against plain tools on files in the page cache, and
# prints each figure beside its goal:
#   - a large file of random bytes without "@#" (1 GiB; SCAN_BENCH_BIG),
#     which must be read to its end: sigview against cat, grep -c -F -a '@#'
#     and, where it is installed (on PATH or in Debian's cssc package), what;
#     and dd with the read size that sigview was seen to use, the floor that
#     this read size sets;
#   - a file of the same size of random bytes as they come, stray "@#"
#     candidates included: sigview against cat again;
#   - the reads sigview makes on those files (under strace): the number of
#     calls and the bytes they return against the file's size, 1.00x when
#     every byte is read once;
#   - sigview's peak resident set on 16 MiB and on the large file, which
#     should not grow with the file;
#   - worst contents, 64 MiB each (SCAN_BENCH_SMALL): short patterns that
#     start or nearly start a version text, repeated, each set against random
#     bytes of the same size;
#   - the bytes sigview reads in all against the file's size, with its time,
#     on "@#A:" repeated and on 16 MiB of random bytes as they come for each
#     seed of SCAN_BENCH_SEEDS (default 1 to 8), whose stray "@#" and "@#:"
#     candidates are counted;
#   - every text of a file (BUILD_DIR/filever/filever show --all) on 16 and
#     64 MiB of nothing but signatures: the time should grow no faster than
#     the file, and the memory not at all.
# Every command is timed the same way, best of SCAN_BENCH_RUNS (default 5)
# runs after one that warms the cache, process start included. The script
# measures and reports: a missed goal is printed, never an error. It exits
# non-zero only for a bad argument or size, too little room in TMPDIR, or when
# sigview or python3 (which writes the files) is missing; a missing strace or
# what is named and its figures left out.
# Usage: bench/compare_scan.sh [BUILD_DIR]   (default build/release)
# The files go in a temporary directory under TMPDIR (default /tmp).
set -euo pipefail

if (($# > 1)) || [[ ${1:-} == -* ]]; then
    echo "usage: bench/compare_scan.sh [BUILD_DIR]   (default build/release)" >&2
    exit 2
fi
build_dir=${1:-build/release}
big=${SCAN_BENCH_BIG:-1G}
small=${SCAN_BENCH_SMALL:-64M}
runs=${SCAN_BENCH_RUNS:-5}
read -r -a seeds <<<"${SCAN_BENCH_SEEDS:-1 2 3 4 5 6 7 8}"
rss_small=16M
sigview=$build_dir/findsig/sigview

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

if [[ ! -x $sigview ]]; then
    echo "compare_scan: $sigview not found; build the release preset first" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "compare_scan: python3 is needed to write the files" >&2; exit 1; }

# SIZE with an optional K/M/G suffix (powers of 1024) to bytes.
to_bytes() {
    local n=${1%[kKmMgG]}
    if [[ ! $n =~ ^[0-9]+$ ]] || ((n == 0)); then
        echo "compare_scan: bad size '$1'" >&2
        return 1
    fi
    case $1 in
        *[kK]) echo $((n << 10)) ;;
        *[mM]) echo $((n << 20)) ;;
        *[gG]) echo $((n << 30)) ;;
        *) echo "$n" ;;
    esac
}
big_bytes=$(to_bytes "$big")
small_bytes=$(to_bytes "$small")
rss_small_bytes=$(to_bytes "$rss_small")

# The worst contents: a label and the pattern that fills the file.
labels=('"@#"' '"@#A:\n"' '"@#A:"' '"@#A\r:1@"' '"VerStamp"' '"Ve"' '"@#" + 38 letters')
patterns=('@#' $'@#A:\n' '@#A:' $'@#A\r:1@' 'VerStamp' 'Ve' '@#ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl')

tmp=$(mktemp -d -t scan_bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)  # strace names files by their real path

need_kib=$(((2 * big_bytes + (${#seeds[@]} + 1) * rss_small_bytes + (${#patterns[@]} + 1) * small_bytes) / 1024 + 1024))
free_kib=$(df -Pk "$tmp" | awk 'NR == 2 { print $4 }')
if ((free_kib < need_kib)); then
    echo "compare_scan: $tmp has $((free_kib / 1024)) MiB free, the files need $((need_kib / 1024)) MiB;" \
        "set TMPDIR to a larger place or SCAN_BENCH_BIG to a smaller size" >&2
    exit 1
fi

# write_random FILE SIZE [SEED]: SIZE pseudo-random bytes, the same for the
# same SIZE and SEED. Without SEED no '@' occurs, so that no version
# signature starts anywhere. With SEED the bytes are as they come, stray
# candidates included, and "PAIRS COLONS" is printed: how many "@#" and how
# many "@#:" they hold.
write_random() {
    python3 - "$@" <<'EOF'
import random, sys
path, size = sys.argv[1], int(sys.argv[2])
raw = len(sys.argv) > 3
no_at = bytes(b if b != 0x40 else 0x41 for b in range(256))
rng = random.Random(f"{size}:{sys.argv[3]}" if raw else size)
pairs = colons = 0
tail = b""
with open(path, "wb") as f:
    while size > 0:
        n = min(size, 1 << 20)
        block = rng.randbytes(n)
        if raw:
            # The block before's last two bytes go in front, so that a
            # candidate across the two blocks is counted, and once.
            joined = tail + block
            pairs += joined.count(b"@#") - tail.count(b"@#")
            colons += joined.count(b"@#:")
            tail = joined[-2:]
        else:
            block = block.translate(no_at)
        f.write(block)
        size -= n
if raw:
    print(pairs, colons)
EOF
}

# write_repeated FILE SIZE PATTERN: PATTERN over and over, cut to exactly SIZE.
write_repeated() {
    python3 - "$1" "$2" "$3" <<'EOF'
import os, sys
path, size, pattern = sys.argv[1], int(sys.argv[2]), os.fsencode(sys.argv[3])
block = pattern * max(1, (1 << 20) // len(pattern))
with open(path, "wb") as f:
    while size > 0:
        f.write(block[:size])
        size -= min(size, len(block))
EOF
}

# peak_rss_kib CMD ARGS...: the peak resident set of the command, in KiB.
peak_rss_kib() {
    python3 - "$@" <<'EOF'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
EOF
}

have_strace=0
command -v strace >/dev/null && have_strace=1

# file_reads FILE CMD ARGS...: runs the command under strace and prints
# "CALLS BYTES ASKED MAPS" for FILE alone: the read calls made on it, the
# bytes they returned, the size most often asked for ("-" when none) and the
# number of times it was mapped into memory.
file_reads() {
    local file=$1
    shift
    rm -f "$tmp"/strace.*
    strace -ff -qq -y -s 0 -e trace=read,pread64,readv,preadv,preadv2,mmap \
        -o "$tmp/strace" "$@" >/dev/null 2>&1 || true
    cat "$tmp"/strace.* | awk -v tag="<$file>," '
        index($0, tag) == 0 { next }
        /^mmap\(/ { maps++; next }
        $(NF - 1) != "=" || $NF !~ /^[0-9]+$/ { next }
        {
            calls++
            bytes += $NF
            head = $0
            sub(/\) *= [0-9]+$/, "", head)
            n = split(head, arg, ", ")
            if (head ~ /^read\(/) asked[arg[n]]++
            else if (head ~ /^pread64\(/) asked[arg[n - 1]]++
        }
        END {
            most = "-"
            for (a in asked) if (most == "-" || asked[a] > asked[most]) most = a
            printf "%d %.0f %s %d\n", calls, bytes, most, maps
        }'
    rm -f "$tmp"/strace.*
}

# answer FILE: sigview's first line about FILE, below its banner, with FILE
# for the file's name, bytes that do not print as '.' and cut to 72
# characters (a text found among random bytes is mostly such bytes).
answer() {
    local line
    line=$("$sigview" "$1" 2>/dev/null | sed -n '2{s/[[:space:]]\{1,\}/ /g;p;q;}' | LC_ALL=C tr -c '[:print:]\n' '.')
    line=${line//"$1"/FILE}
    echo "${line:0:72}"
}

print_machine
echo "sigview: $sigview"
echo "making files in $tmp: $big random, $big random as they come, $rss_small random, ${#seeds[@]} of" \
    "$rss_small random as they come, $small random, ${#patterns[@]} of $small worst contents"
write_random "$tmp/big" "$big_bytes"
read -r big_pairs big_colons <<<"$(write_random "$tmp/big_raw" "$big_bytes" 1)"
seed_counts=()
for seed in "${seeds[@]}"; do
    seed_counts+=("$(write_random "$tmp/seed$seed" "$rss_small_bytes" "$seed")")
done
write_random "$tmp/rss" "$rss_small_bytes"
write_random "$tmp/random" "$small_bytes"
for i in "${!patterns[@]}"; do
    write_repeated "$tmp/worst$i" "$small_bytes" "${patterns[i]}"
done
cat "$tmp"/* >/dev/null

t_sigview=$(best_of --warm --quiet /dev/null "$sigview" "$tmp/big")
t_raw=$(best_of --warm --quiet /dev/null "$sigview" "$tmp/big_raw")
t_cat=$(best_of --warm /dev/null cat "$tmp/big")
t_grep=$(best_of --warm /dev/null grep -c -F -a '@#' "$tmp/big")
find_what
t_what=''
if [[ -n $what_cmd ]]; then
    t_what=$(best_of --warm --quiet /dev/null "$what_cmd" "$tmp/big")
fi
reads=''
raw_reads=''
asked=''
t_dd=''
if ((have_strace)); then
    reads=$(file_reads "$tmp/big" "$sigview" "$tmp/big")
    raw_reads=$(file_reads "$tmp/big_raw" "$sigview" "$tmp/big_raw")
    read -r read_calls read_bytes asked read_maps <<<"$reads"
    if [[ $asked =~ ^[0-9]+$ ]] && ((asked > 0)); then
        t_dd=$(best_of --warm --quiet /dev/null dd if="$tmp/big" of=/dev/null bs="$asked")
    fi
fi

echo
echo "best of $runs runs, files in the page cache"
echo
printf '%-44s %10s\n' "$big of random bytes without \"@#\"" "seconds"
printf '%-44s %10s   %s\n' "sigview FILE" "$t_sigview" "$(answer "$tmp/big")"
printf '%-44s %10s\n' "cat FILE" "$t_cat"
printf '%-44s %10s\n' "grep -c -F -a '@#' FILE" "$t_grep"
if [[ -n $t_what ]]; then
    printf '%-44s %10s\n' "what FILE" "$t_what"
fi
if [[ -n $t_dd ]]; then
    printf '%-44s %10s   %s\n' "dd bs=$asked (sigview's read size)" "$t_dd" "the floor that this read size sets"
fi
printf '%-44s %10s   %s\n' "sigview FILE, random bytes as they come" "$t_raw" "$(answer "$tmp/big_raw")"
echo "    (that file holds $big_pairs \"@#\" and $big_colons \"@#:\"; its cat time is that of the first)"
[[ -n $t_what ]] || missing what cssc "sigview/what"
((have_strace)) || missing strace strace "the reads and the dd floor"

echo
goal_header
r_cat=$(ratio "$t_sigview" "$t_cat")
aim="(aim 1.1: $(verdict "$r_cat" "<=" 1.1))"
goal_row "sigview/cat" "$r_cat" "<=" 1.3 "$aim"
r_raw=$(ratio "$t_raw" "$t_cat")
goal_row "sigview/cat, as they come" "$r_raw" "<=" 1.3 "(aim 1.1: $(verdict "$r_raw" "<=" 1.1))"
goal_row "sigview/grep" "$(ratio "$t_sigview" "$t_grep")" "<" 1
if [[ -n $t_what ]]; then
    goal_row "sigview/what" "$(ratio "$t_sigview" "$t_what")" "<" 1
fi
if [[ -n $t_dd ]]; then
    printf '%-30s %8s  %s\n' "dd bs=$asked/cat" "$(ratio "$t_dd" "$t_cat")" "(no goal: the floor of that read size)"
fi
if [[ -n $reads ]]; then
    once=$(ratio "$read_bytes" "$big_bytes")
    note="$read_calls reads, $read_bytes bytes of $big_bytes"
    ((read_maps == 0)) || note+=", and $read_maps mmaps of the file"
    goal_row "bytes read/file size" "$once" "<=" 1.01 "($note)"
    read -r read_calls read_bytes _ read_maps <<<"$raw_reads"
    note="$read_calls reads, $read_bytes bytes of $big_bytes"
    ((read_maps == 0)) || note+=", and $read_maps mmaps of the file"
    goal_row "read/size, as they come" "$(ratio "$read_bytes" "$big_bytes")" "<=" 1.01 "($note)"
fi

rss_low=$(peak_rss_kib "$sigview" "$tmp/rss")
rss_high=$(peak_rss_kib "$sigview" "$tmp/big")
goal_row "peak RSS growth, KiB" "$((rss_high - rss_low))" "<=" 1024 "($rss_low KiB on $rss_small, $rss_high KiB on $big)"

echo
t_random=$(best_of --warm --quiet /dev/null "$sigview" "$tmp/random")
echo "worst contents, $small each: sigview FILE against $small of random bytes ($t_random s)"
printf '%-20s %9s %9s  %-6s %-7s %6s  %s\n' "repeated" "seconds" "x random" "goal" "result" "read" "sigview says"
for i in "${!patterns[@]}"; do
    t=$(best_of --warm --quiet /dev/null "$sigview" "$tmp/worst$i")
    r=$(ratio "$t" "$t_random")
    once='-'
    if ((have_strace)); then
        read -r _ read_bytes _ _ <<<"$(file_reads "$tmp/worst$i" "$sigview" "$tmp/worst$i")"
        once=$(ratio "$read_bytes" "$small_bytes")x
    fi
    [[ ${patterns[i]} != '@#A:' ]] || flood=("$t" "$r" "$once")
    printf '%-20s %9s %9s  %-6s %-7s %6s  %s\n' "${labels[i]}" "$t" "$r" "<= 3" "$(verdict "$r" "<=" 3)" \
        "$once" "$(answer "$tmp/worst$i")"
done
echo "(read: the bytes sigview read from the file against its size)"

# The bytes sigview reads in all: each byte once whatever the candidates, so
# that neither "@#A:" repeated nor a stray malformed "@#:" among random bytes
# makes it read the file again.
echo
t_rss=$(best_of --warm --quiet /dev/null "$sigview" "$tmp/rss")
echo "bytes read in all against the file's size, goal <= 1.01 (each byte once);" \
    "$rss_small of random bytes without \"@#\": $t_rss s"
printf '%-28s %9s %9s %7s  %-7s %s\n' "file" "seconds" "x random" "read" "result" "candidates; sigview says"
# read_row NAME SECONDS XRANDOM READ NOTE: one line of that table.
read_row() {
    local result='-'
    [[ $4 == - ]] || result=$(verdict "${4%x}" "<=" 1.01)
    printf '%-28s %9s %9s %7s  %-7s %s\n' "$1" "$2" "$3" "$4" "$result" "$5"
}
read_row "\"@#A:\" repeated, $small" "${flood[@]}" "(x random: against $small of random bytes)"
for i in "${!seeds[@]}"; do
    file=$tmp/seed${seeds[i]}
    t=$(best_of --warm --quiet /dev/null "$sigview" "$file")
    once='-'
    if ((have_strace)); then
        read -r _ read_bytes _ _ <<<"$(file_reads "$file" "$sigview" "$file")"
        once=$(ratio "$read_bytes" "$rss_small_bytes")x
    fi
    read -r pairs colons <<<"${seed_counts[i]}"
    read_row "$rss_small as they come, seed ${seeds[i]}" "$t" "$(ratio "$t" "$t_rss")" "$once" \
        "$pairs \"@#\", $colons \"@#:\"; $(answer "$file")"
done
((have_strace)) || missing strace strace "the bytes read"

# Every text of a file: filever show --all on files that hold nothing but
# signatures, one a line, at two sizes. The time should grow with the file's
# size alone and the memory not at all, however many texts there are.
filever=$build_dir/filever/filever
if [[ -x $filever ]]; then
    echo
    line=$'@#V:1.0#@ x\n'
    quarter=$((small_bytes / 4))
    write_repeated "$tmp/many_small" "$quarter" "$line"
    write_repeated "$tmp/many_big" "$small_bytes" "$line"
    t_few=$(best_of --warm --quiet /dev/null "$filever" show --all "$tmp/many_small")
    t_many=$(best_of --warm --quiet /dev/null "$filever" show --all "$tmp/many_big")
    n_many=$((small_bytes / ${#line}))
    rss_few=$(peak_rss_kib "$filever" show --all "$tmp/many_small")
    rss_many=$(peak_rss_kib "$filever" show --all "$tmp/many_big")
    echo "every text: filever show --all on $((quarter >> 20)) MiB and $small of signatures, one a line"
    printf '%-44s %10s\n' "filever show --all, $((n_many / 4)) texts" "$t_few"
    printf '%-44s %10s   %s texts a second\n' "filever show --all, $n_many texts" "$t_many" \
        "$(awk -v n="$n_many" -v t="$t_many" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }')"
    goal_header
    goal_row "time x4 texts / x1" "$(ratio "$t_many" "$t_few")" "<=" 4.4
    goal_row "peak RSS growth, KiB" "$((rss_many - rss_few))" "<=" 1024 "($rss_few KiB, $rss_many KiB)"
else
    echo "compare_scan: $filever not found; every text not measured"
fi
