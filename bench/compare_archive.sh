#!/usr/bin/env bash
# Sets `filever show --archives` against the way round it, unpacking and
# looking at the files with `filever show -r`: on a ZIP, on a collection of
# Debian packages, and on a tar.xz; and measures the peak memory of
# `--archives -j 8` over a folder of compression bombs against its bound.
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
# bsdtar (which makes and unpacks the ZIP) is missing; without dpkg-deb the
# packages, without GNU time (/usr/bin/time) the peak memory, are not
# measured.
# Usage: bench/compare_archive.sh [BUILD_DIR]   (default build/release)
# The modules are written by the tests' make_module, found as
# bench/compare_tree.sh finds it. The tree, the archives and the unpacked
# copies go in a temporary directory under TMPDIR (default /tmp), about
# 40 MiB.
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

# The way round for several archives: each unpacked into a directory of its
# own under DIR, then one show -r over DIR.
unpack_debs() {
    local deb
    for deb in "$debs"/*.deb; do
        dpkg-deb -x "$deb" "$unpacked/$(basename "$deb" .deb)" || return 2
    done
}
unpack_debs_and_show() { unpack_debs && "$filever" show -r "$unpacked"; }
txz=$tmp/tree.tar.xz
unpack_txz() { bsdtar -xf "$txz" -C "$unpacked" || return 2; }
unpack_txz_and_show() { unpack_txz && "$filever" show -r "$unpacked"; }

# compare_counts WHAT A B: the number of texts of two listings.
compare_counts() {
    local a b
    a=$(wc -l <"$2")
    b=$(wc -l <"$3")
    if ((a == b)); then
        echo "$1: the same number of texts, $a"
    else
        echo "$1: DIFFERENT numbers of texts, $a from --archives, $b unpacked"
    fi
}

echo
if command -v dpkg-deb >/dev/null; then
    debs=$tmp/debs
    mkdir -p "$debs"
    n=0
    for entry in "$tree"/*; do
        [[ -d $entry ]] || continue
        name=${entry##*/}
        root=$tmp/pkg/$name
        mkdir -p "$root/DEBIAN" "$root/usr/share/bench"
        cp -r "$entry" "$root/usr/share/bench/"
        printf 'Package: bench-%s\nVersion: 1.0\nArchitecture: all\nMaintainer: bench <bench@example.org>\nDescription: files of the benchmark tree\n' \
            "$(echo "$name" | tr -c 'a-z0-9\n' '-')" >"$root/DEBIAN/control"
        dpkg-deb --root-owner-group -Zxz --build "$root" "$debs/$name.deb" >/dev/null
        n=$((n + 1))
    done
    t_debs=$(best_of --warm --quiet "$tmp/debs.out" "$filever" show --archives "$debs"/*.deb)
    t_debs_both=$(best_of --warm --quiet --before fresh_dir "$tmp/debs.both" unpack_debs_and_show)
    echo "$n Debian packages built by dpkg-deb (data.tar.xz), $(du -sk "$debs" | cut -f 1) KiB, best of $runs runs"
    printf '%-44s %10s\n' "filever show --archives DEBS" "$t_debs"
    printf '%-44s %10s\n' "dpkg-deb -x each + filever show -r DIR" "$t_debs_both"
    compare_counts "packages" "$tmp/debs.out" "$tmp/debs.both"
else
    missing dpkg-deb dpkg "the packages"
fi

bsdtar -cJf "$txz" -C "$tree" "${top[@]}"
t_txz=$(best_of --warm --quiet "$tmp/txz.out" "$filever" show --archives "$txz")
t_txz_both=$(best_of --warm --quiet --before fresh_dir "$tmp/txz.both" unpack_txz_and_show)
echo
echo "one tar.xz made by bsdtar, $(($(stat -c %s "$txz") / 1024)) KiB, best of $runs runs"
printf '%-44s %10s\n' "filever show --archives TAR.XZ" "$t_txz"
printf '%-44s %10s\n' "bsdtar -xf TAR.XZ -C DIR + filever show -r DIR" "$t_txz_both"
compare_counts "tar.xz" "$tmp/txz.out" "$tmp/txz.both"

# Bombs: each unpacks into 64 MiB of zeros.
bombs=$tmp/bombs
mkdir -p "$bombs/src"
head -c $((64 << 20)) /dev/zero >"$bombs/src/zeros"
bsdtar -cf "$bombs/a.tar.xz" --options xz:compression-level=9 -J -C "$bombs/src" zeros
bsdtar -cf "$bombs/b.tar.zst" --zstd -C "$bombs/src" zeros
bsdtar -czf "$bombs/c.tar.gz" -C "$bombs/src" zeros
bsdtar -cjf "$bombs/d.tar.bz2" -C "$bombs/src" zeros
bsdtar --format 7zip --options 7zip:compression=lzma2,7zip:compression-level=9 -cf "$bombs/e.7z" -C "$bombs/src" zeros
bsdtar --format zip -cf "$bombs/inner.zip" -C "$bombs/src" zeros
bsdtar --format zip -cf "$bombs/f.zip" -C "$bombs" inner.zip
rm "$bombs/inner.zip"
if command -v dpkg-deb >/dev/null; then
    mkdir -p "$tmp/bombpkg/DEBIAN" "$tmp/bombpkg/usr/share"
    cp "$bombs/src/zeros" "$tmp/bombpkg/usr/share/"
    printf 'Package: bomb\nVersion: 1.0\nArchitecture: all\nMaintainer: bench <bench@example.org>\nDescription: zeros\n' \
        >"$tmp/bombpkg/DEBIAN/control"
    dpkg-deb --root-owner-group -Zxz -z9 --build "$tmp/bombpkg" "$bombs/g.deb" >/dev/null
fi
# An lzma header that declares a dictionary of 1.5 GiB.
printf '\x5d\x00\x00\x00\x60\xff\xff\xff\xff\xff\xff\xff\xff' >"$bombs/h.lzma"
head -c 300000 /dev/zero >>"$bombs/h.lzma"
rm -r "$bombs/src"
# Decoders that libarchive runs itself, declaring more memory than the bound
# leaves: eight ZIPs, for the eight workers, whose LZMA member is 512 MiB of
# zeros compressed with a dictionary of 1 MiB but declaring one of 1.5 GiB
# (a decoder would fill 512 MiB of it); a ZIP of xz, zstd and PPMd members
# whose first bytes declare 1.5 GiB, 2 GiB and 256 MiB; a zstd stream whose
# second frame declares a window of 2 GiB; a 7-Zip and a xar archive whose
# headers declare 1.5 GiB.
python3 - "$bombs" <<'EOF'
import lzma, struct, sys, zlib
bombs = sys.argv[1]

def zip_of(members):
    local = central = b""
    for name, method, data, size, crc in members:
        fields = struct.pack("<HHHHHIIIHH", 20, 0, method, 0, 0x21, crc, len(data), size, len(name), 0)
        central += b"PK\1\2" + struct.pack("<H", 0x314) + fields + struct.pack("<HHHII", 0, 0, 0, 0, len(local)) + name
        local += b"PK\3\4" + fields + name + data
    return local + central + b"PK\5\6" + struct.pack("<IHHIIH", 0, len(members), len(members), len(central), len(local), 0)

def zstd_frame(window_descriptor, data):
    return struct.pack("<IBB", 0xFD2FB528, 0, window_descriptor) + struct.pack("<I", len(data) << 3 | 1)[:3] + data

size = 512 << 20
packer = lzma.LZMACompressor(format=lzma.FORMAT_ALONE, filters=[{"id": lzma.FILTER_LZMA1, "preset": 0, "dict_size": 1 << 20}])
alone = b"".join(packer.compress(bytes(1 << 20)) for _ in range(size >> 20)) + packer.flush()
crc = 0
for _ in range(size >> 20):
    crc = zlib.crc32(bytes(1 << 20), crc)
# ZIP's LZMA data: its version, the properties' size, the properties of the
# .lzma header (the dictionary made 1.5 GiB), the stream without its size.
data = b"\x09\x14\x05\x00" + alone[:1] + struct.pack("<I", 0x60000000) + alone[13:]
for i in range(1, 9):
    with open(f"{bombs}/i{i}.zip", "wb") as out:
        out.write(zip_of([(b"zeros", 14, data, size, crc)]))
xz = b"\xfd7zXZ\0\0\x01" + struct.pack("<I", zlib.crc32(b"\0\x01"))
block = b"\x02\x00\x21\x01\x25\0\0\0"
xz += block + struct.pack("<I", zlib.crc32(block)) + bytes(64)
with open(f"{bombs}/j.zip", "wb") as out:
    out.write(zip_of([(b"xz", 95, xz, 1, 0), (b"zstd", 93, zstd_frame(0xA8, b"x"), 1, 0),
                      (b"ppmd", 98, b"\xf5\x0f" + bytes(64), 1, 0)]))
with open(f"{bombs}/k.zst", "wb") as out:
    out.write(zstd_frame(0x50, bytes(1000)) + zstd_frame(0xA8, b"x"))
# A 7-Zip archive whose one folder is an LZMA coder declaring 1.5 GiB, its
# header not encoded; and a xar archive whose member's xz data does.
header = (b"\x01\x04\x06\x00\x01\x09\x0a\x00\x07\x0b\x01\x00\x01\x23\x03\x01\x01\x05"
          b"\x5d\x00\x00\x00\x60\x0c\x64\x00\x00\x00")
with open(f"{bombs}/l.7z", "wb") as out:
    out.write(b"7z\xbc\xaf\x27\x1c\x00\x04" + bytes(4) + struct.pack("<QQI", 10, len(header), zlib.crc32(header))
              + bytes(10) + header)
toc = (b'<?xml version="1.0" encoding="UTF-8"?><xar><toc><file id="1"><name>zeros</name><type>file</type>'
       b'<data><length>%d</length><offset>0</offset><size>1</size>'
       b'<encoding style="application/x-xz"/></data></file></toc></xar>' % len(xz))
packed = zlib.compress(toc)
with open(f"{bombs}/m.xar", "wb") as out:
    out.write(b"xar!" + struct.pack(">HHQQI", 28, 1, len(packed), len(toc), 0) + packed + xz)
EOF
echo
echo "bombs: $(find "$bombs" -type f | wc -l) archives, $(du -sk "$bombs" | cut -f 1) KiB, each 64 MiB of zeros unpacked" \
    "(i1.zip to i8.zip 512 MiB; j.zip, k.zst, l.7z and m.xar declare only)"
if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f '%M %e' -o "$tmp/bombs.time" "$filever" show --archives -j 8 -r "$bombs" >/dev/null 2>"$tmp/bombs.err" || true
    # GNU time writes "Command exited with non-zero status N" first when the
    # command failed, as a bomb cut by a bound makes it.
    read -r peak_kib bomb_seconds < <(tail -n 1 "$tmp/bombs.time")
    bound_kib=$((256 * 1024 * 8))
    printf '%-44s %10s   %s\n' "filever show --archives -j 8 -r BOMBS" "$bomb_seconds" \
        "peak resident $((peak_kib / 1024)) MiB; bound 256 MiB x 8 workers = $((bound_kib / 1024)) MiB"
    sed 's/^/    /' "$tmp/bombs.err" | head -n 16
else
    missing "GNU time" time "the peak memory"
fi

echo
echo "goals: filever show --archives faster than unpacking plus filever show -r; bombs within the memory bound"
goal_header
[[ -n ${t_debs:-} ]] && goal_row "debs / dpkg-deb -x + -r" "$(ratio "$t_debs" "$t_debs_both")" "<" 1
goal_row "tar.xz / bsdtar -xf + -r" "$(ratio "$t_txz" "$t_txz_both")" "<" 1
[[ -n ${peak_kib:-} ]] && goal_row "bombs: peak memory / bound" "$(ratio "$peak_kib" "$bound_kib")" "<" 1
exit 0
