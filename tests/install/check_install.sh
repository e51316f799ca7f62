#!/usr/bin/env bash
# Builds the project afresh as a reproducible release (SOURCE_DATE_EPOCH set),
# installs it into a scratch prefix and checks what a user of the installed
# tool and library gets: the files, the banner, the exported symbols, a C
# program built through pkg-config, CMake projects using find_package, and
# the version signature that each installed program and library carries.
set -euo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

# 6 October 2000, 14:51:59 UTC.
export SOURCE_DATE_EPOCH=970843919
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DFILEVER_BUILD_TESTS=OFF >"$work/configure.log"
cmake --build "$work/build" -j 4 >"$work/build.log"
cmake --install "$work/build" --prefix "$prefix" >"$work/install.log"

pc=$(find "$prefix" -name filever.pc | head -n 1)
[ -n "$pc" ] || fail "no pkg-config file installed"
libdir=$(realpath --relative-to="$prefix" "$(dirname "$(dirname "$pc")")")
for f in bin/sigview bin/filever include/filever.h "$libdir/libfilever.a" "$libdir/pkgconfig/filever.pc" \
         "$libdir/cmake/filever/fileverConfig.cmake"; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
soname=$(objdump -p "$prefix/$libdir/libfilever.so" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libfilever.so.1 ] || fail "SONAME is '$soname'"
[ -e "$prefix/$libdir/$soname" ] || fail "no $soname installed"

# The manual pages where man looks for them, and the bash completion where
# bash-completion loads it from when filever is first completed.
for f in share/man/man1/sigview.1 share/man/man1/filever.1 share/man/man3/filever.3 \
         share/bash-completion/completions/filever; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
bash --norc --noprofile -c 'source "$1" && complete -p filever' _ \
    "$prefix/share/bash-completion/completions/filever" >/dev/null \
    || fail "the installed completion registers nothing for filever"

# The installed command finds the installed library wherever the prefix is.
[ "$(env -u LD_LIBRARY_PATH "$prefix/bin/filever" --version)" = "filever 1.0.0" ] || fail "filever --version"
loaded=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/filever" | awk '$1 == "libfilever.so.1" {print $3}')
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$prefix/$libdir/libfilever.so.1")" ] \
    || fail "filever loads '$loaded', not the installed library"

# The same stamps give the same banner, whatever the compiler.
banner=$("$prefix/bin/sigview" | head -n 1)
[ "$banner" = "Sigview Display Facility Version 6.10.084 Oct  6 2000" ] || fail "banner: $banner"

# Only the public operations are exported.
exported=$(nm -D --defined-only "$prefix/$libdir/libfilever.so" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
expected="BaseModuleDependencyCheckPrerequisite BaseModuleDependencyCheckPrerequisiteCtx FileVerCompareReleases \
FileVerCompareReleasesCtx FileVerCompareVersions FileVerCompareVersionsCtx FileVerCreateModuleVersion FileVerCreateModuleVersionCtx FileVerEnumVersionStrings \
FileVerEnumVersionStringsCtx FileVerEnumVersionStringsFromStream FileVerEnumVersionStringsFromStreamCtx \
FileVerFeedAttribute FileVerFeedBegin FileVerFeedBytes FileVerFeedEnd FileVerFeedGetAnswer FileVerFeedGetLANVerString \
FileVerFeedGetVersionString FileVerGetAnswerFromFile FileVerGetAnswerFromFileAt FileVerGetAnswerFromFileAtCtx \
FileVerGetAnswerFromFileCtx FileVerGetAnswerFromStream \
FileVerGetAnswerFromStreamCtx FileVerGetLANVerStringFromFile FileVerGetLANVerStringFromFileCtx FileVerGetLANVerStringFromStream \
FileVerGetLANVerStringFromStreamCtx FileVerGetVersionShape FileVerGetVersionStringFromFile FileVerGetVersionStringFromFileCtx \
FileVerGetVersionStringFromStream FileVerGetVersionStringFromStreamCtx FileVerInitContext FileVerJudgeText FileVerJudgeTextCtx \
FileVerLintVersionString FileVerMakeVersionString \
FileVerParseModuleVersion FileVerParseModuleVersionCtx FileVerParseVersionString FileVerParseVersionStringCtx \
FileVerSetAnswerRule FileVerSetChunkObserver "
[ "$exported" = "$expected" ] || fail "exported: $exported"

# A C99 program, flags from pkg-config, against the shared library.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/consumer" "$src/tests/install/consumer.c" \
    $(pkg-config --cflags --libs filever)
out=$(LD_LIBRARY_PATH=$prefix/$libdir "$work/consumer")
[ "$out" = "ACME 2.10" ] || fail "consumer printed: $out"
# The shared library must come from the prefix, not from anywhere else.
# ldd's whole output is read first: grep -q stops at the first match, and a
# writer cut off by that would fail the pipeline.
loaded=$(LD_LIBRARY_PATH=$prefix/$libdir ldd "$work/consumer")
grep -q "$prefix/$libdir/libfilever.so.1" <<<"$loaded" || fail "consumer does not load the installed library"

# The same program linked wholly statically, flags from pkg-config --static:
# the archive needs the C++ runtime, which the pkg-config file must name.
# shellcheck disable=SC2046
cc -std=c99 -static -o "$work/consumer_static_pc" "$src/tests/install/consumer.c" \
    $(pkg-config --static --cflags --libs filever) 2>"$work/consumer-static.log" \
    || fail "static link through pkg-config --static: $(tail -n 1 "$work/consumer-static.log")"
[ "$("$work/consumer_static_pc")" = "ACME 2.10" ] || fail "static pkg-config consumer"

# A CMake project: find_package(filever) gives filever::filever and filever::filever_static.
cmake -S "$src/tests/install/cmake_consumer" -B "$work/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/consumer-configure.log"
cmake --build "$work/consumer-build" >"$work/consumer-build.log"
[ "$("$work/consumer-build/consumer_shared")" = "ACME 2.10" ] || fail "CMake consumer (shared)"
[ "$("$work/consumer-build/consumer_static")" = "ACME 2.10" ] || fail "CMake consumer (static)"

# A CMake project in C alone: the C compiler links it, so the static target
# itself must name the C++ runtime.
cmake -S "$src/tests/install/c_consumer" -B "$work/c-consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/c-consumer-configure.log"
cmake --build "$work/c-consumer-build" >"$work/c-consumer-build.log" 2>&1 \
    || fail "C-only CMake consumer: $(grep -m 1 -e 'undefined reference' -e 'rror' "$work/c-consumer-build.log")"
[ "$("$work/c-consumer-build/consumer_shared")" = "ACME 2.10" ] || fail "C-only CMake consumer (shared)"
[ "$("$work/c-consumer-build/consumer_static")" = "ACME 2.10" ] || fail "C-only CMake consumer (static)"

# The shared library carries the library's signature, stamped with the
# build's date and time; a program linked with the static archive does not.
sig=$("$work/consumer-build/consumer_shared" "$prefix/$libdir/libfilever.so.1")
[ "$sig" = "0 @#filever:1.0#@##1##Fri Oct 06 14:51:59 2000 linux::::0::@@filever library - find, parse, compare and pack version signatures" ] \
    || fail "library signature: $sig"
! grep -q -a -F '@#filever:' "$work/consumer-build/consumer_static" \
    || fail "a program linked with the static archive carries the library's signature"
! grep -q -a -F '@#filever:' "$work/c-consumer-build/consumer_static" \
    || fail "a C program linked with the static archive carries the library's signature"

# Every installed program and library file carries the project's signature
# as the first text the scan of its bytes accepts, so that sigview shows it
# and nothing else; a help text or a marker literal of the code must not
# come first.
installed=("$prefix"/bin/* "$prefix/$libdir"/libfilever*)
description_of() {
    case $(basename "$1") in
        sigview) echo "sigview - show the version signature of a file" ;;
        filever) echo "filever command - show, compare, pack, make and check version signatures" ;;
        libfilever*) echo "filever library - find, parse, compare and pack version signatures" ;;
        *) fail "no signature known for $1" ;;
    esac
}
stamp="Fri Oct 06 14:51:59 2000"
for f in "${installed[@]}"; do
    description=$(description_of "$f")
    expected=$(printf '%s\n' "$banner" "Signature:       @#filever:1.0#@##1##$stamp linux::::0::@@$description" \
        "Vendor:          filever" "Revision:        1.00" "Date/Time:      $stamp" "Build Machine:  linux" \
        "File Version:    1.0" "Description:     $description")
    shown=$("$prefix/bin/sigview" "$f" 2>&1) || fail "sigview $f: status $?"
    [ "$shown" = "$expected" ] || fail "sigview $f shows:
$shown"
done

# Each of them holds that one version text and no other: filever show --all
# lists every text a file holds, one line each, TAB-separated: path, where,
# kind, vendor, revision, file version, description.
for f in "${installed[@]}"; do
    all=$("$prefix/bin/filever" show --all "$f") || fail "filever show --all $f: status $?"
    [ "$(printf '%s\n' "$all" | wc -l)" -eq 1 ] || fail "$f holds more than one version text:
$all"
    [ "$(cut -f 1,3,4,7 <<<"$all")" = "$f"$'\t'signature$'\t'filever$'\t'"$(description_of "$f")" ] \
        || fail "filever show --all $f: $all"
done
echo "install checks passed"
